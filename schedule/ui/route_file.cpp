/*
 * Runs the file manager on a local path that starts as the route directory, and copies it out only
 * after a choice, so cancelling leaves the caller's buffer as it was.
 */
#include "schedule/ui/route_file.h"

#include <algorithm>
#include <cstring>

#include "records/env_file.h"
#include "shell/file_manager.h"

int sch_choose_route_file(char* out_path) {
  char path[kFilPathBuffer] = {};
  const EnvState& env = env_state();
  std::memcpy(path, env.route_dir, strnlen(env.route_dir, std::min(sizeof env.route_dir, sizeof path - 1)));
  const FilPopupStyle style = fil_scheme_style();
  if (fil_file_manager(&style, "Select a Route File", kFilHelpRoute, path, kFilPathBuffer, "*.ROU") != 1) return 0;
  std::memcpy(out_path, path, kFilPathBuffer);
  out_path[kFilPathBuffer - 1] = '\0';
  return 1;
}
