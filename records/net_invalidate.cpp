/*
 * Keeps the environment's base path in the shared records state and deletes the .SLM file beside
 * it, doing nothing while that base is empty.
 */
#include "records/net_invalidate.h"

#include <cstdio>

#include "platform/dos/dos_path.h"
#include "records/rec_state.h"

void net_set_environment_base(std::string_view dos_base) {
  rec_state().environment_base.assign(dos_base);
}

const std::string& net_environment_base() { return rec_state().environment_base; }

void net_invalidate_derived_files() {
  const std::string& base = rec_state().environment_base;
  if (base.empty()) return;
  if (auto host = dos::host_path(base + ".SLM", dos::Resolve::Existing)) std::remove(host->c_str());
}
