// The "Environment Display Settings" form over the environment's display parameter record:
// which layers and labels the map draws, up to which scale, and what each label shows.
#pragma once

// What the form needs from the map, which sits above the form layer: after OK the map forgets
// the visibility of the ten items and reads the display parameters again. Registered by the map
// at start-up; unset, there is no map to tell.
struct DisplayFormHooks {
  void (*map_reload)() = nullptr;
};
DisplayFormHooks& env_display_form_hooks();

// Runs the form; after OK the record is written and the map told. Returns the form's result:
// 1 after OK, 0 after Cancel or Esc (nothing changes then).
int env_display_dialog();
