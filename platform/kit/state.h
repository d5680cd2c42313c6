// The kit's program-wide state, in one place.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/kit/form.h"

namespace kit {

struct KitState {
  // First, so that it outlives the forms below that take their windows off at the end.
  std::vector<Window*> shown;        // shown windows, in the order shown (the last on top)
  const Window* drawing = nullptr;   // the window the kit draws into (WinDrawing)
  HelpLookup help;
  std::unique_ptr<Form> status;  // the single status pop-up, while shown
  Form* status_form = nullptr;
  std::function<bool(const Input&)> input_hook;
  PopupPlacer placer;
  bool overwrite = false;  // typing replaces the character under the cursor (Insert toggles)
};
KitState& state();

// Shows a help screen in the kit's help window and waits until it is closed (help.cpp).
void show_help_text(const std::string& title, const std::string& text);

}  // namespace kit
