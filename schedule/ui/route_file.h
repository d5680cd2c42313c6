// The Route menu's choice of the current route file.
#pragma once

// The file manager over "*.ROU" from the current route directory: 1 with the chosen path in
// `out_path` (kFilPathBuffer characters, terminated), which the file manager has made the
// current route file; 0 when cancelled.
int sch_choose_route_file(char* out_path);
