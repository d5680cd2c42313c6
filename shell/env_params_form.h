// The " Environment Parameters " form (company name, units, date order) over the open
// environment's header, and the " Graphics Parameters " form over the map-on word.
#pragma once

#include <cstdint>

// Edits the header copy and writes it back after OK (message 572 when the write fails; the copy
// keeps the new values then). Returns the form's result: 1 OK, 0 Cancel or Esc.
int env_parameters_dialog();

// The Graphics Parameters form over a 0/1 word: after OK the word becomes 1 for "ON", 0 for
// "OFF". Returns the form's result (1 after OK); the word is untouched otherwise.
int env_graphics_dialog(std::int16_t* word);
