// The " Environment Parameters " form (company name, units, date order) over the open
// environment's header.
#pragma once

#include <cstdint>

// Edits the header copy and writes it back after OK (message 572 when the write fails; the copy
// keeps the new values then). Returns the form's result: 1 OK, 0 Cancel or Esc.
int env_parameters_dialog();
