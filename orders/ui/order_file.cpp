/*
 * Runs the file manager from the saved order directory and passes the chosen path on; the caller's
 * buffer is touched only when a file was chosen.
 */
#include "orders/ui/order_file.h"

#include <algorithm>
#include <cstring>

#include "records/env_file.h"
#include "shell/file_manager.h"

int ord_choose_order_file(char* out_path) {
  char path[kFilPathBuffer] = {};
  const EnvState& env = env_state();
  // Stops one short of the buffer's size, so the zero-filled path stays terminated.
  std::memcpy(path, env.order_dir, strnlen(env.order_dir, std::min(sizeof env.order_dir, sizeof path - 1)));
  const FilPopupStyle style = fil_scheme_style();
  if (fil_file_manager(&style, "Select an Order File", kFilHelpOrder, path, kFilPathBuffer, "*.ORD") != 1) return 0;
  std::memset(out_path, 0, kOrdFileBuffer);
  std::memcpy(out_path, path, strnlen(path, sizeof path));
  return 1;
}
