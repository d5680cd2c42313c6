/*
 * Combines the desk's break with a caller's cancel test.
 */
#include "network/net_break.h"

#include "network/mtx_file.h"
#include "process/app_process.h"

// At status 900 cancelled is not called.
bool net_user_break(const std::function<bool()>& cancelled) {
  app_poll_break();
  if (app_status() == kMtxUserBreak) return true;
  return cancelled && cancelled();
}
