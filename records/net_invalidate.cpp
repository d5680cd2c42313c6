#include "records/net_invalidate.h"

#include <cstdio>

#include "platform/dos/dos_path.h"
#include "records/rec_state.h"

void net_set_environment_base(std::string_view dos_base) {
  rec_state().environment_base.assign(dos_base);
}

const std::string& net_environment_base() { return rec_state().environment_base; }

void net_invalidate_derived_files() {
  RecordsState& st = rec_state();
  const std::string& base = st.environment_base;
  if (!base.empty())
    if (auto host = dos::host_path(base + ".SLM", dos::Resolve::Existing)) std::remove(host->c_str());
  // A matrix computed from the network in memory is stale now; the network layer frees it so
  // the next use loads the changed links. A built matrix file stays until the next build.
  if (st.release_network_matrix) st.release_network_matrix();
}
