// The " Graphics Parameters " form: whether the map is drawn at all.
#pragma once

#include <cstdint>

// The form over a 0/1 word: after OK the word becomes 1 for "ON", 0 for "OFF". Returns the
// form's result (1 after OK); the word is untouched otherwise. The main loop passes the map-on
// word of the graphics environment record and rewrites that record after OK.
int env_graphics_dialog(std::int16_t* word);
