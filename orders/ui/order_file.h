// The Order menu's choice of the current order file.
#pragma once

// Size of the buffer the Order menu passes.
inline constexpr int kOrdFileBuffer = 81;

// The file manager over "*.ORD" from the saved data directory: 1 with the chosen path in
// `out_path` (kOrdFileBuffer characters, terminated), which the file manager has made the
// current order file (created on request when new); 0 when nothing was chosen.
int ord_choose_order_file(char* out_path);
