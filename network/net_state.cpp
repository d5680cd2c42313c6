#include "network/net_state.h"

#include <cstdio>

#include "platform/dos/dos_path.h"
#include "records/rec_state.h"

namespace {

// Called by the record layer after a network change.
void release_in_memory() {
  NetState& st = net_state();
  if (st.matrix && st.matrix->in_memory) st.matrix.reset();
}

}  // namespace

NetState& net_state() {
  static NetState state;
  return state;
}

void mtx_set(std::unique_ptr<MatrixHandle> h) {
  mtx_free();
  net_state().matrix = std::move(h);
  rec_state().release_network_matrix = &release_in_memory;
}

int mtx_free() {
  NetState& st = net_state();
  if (!st.matrix) return 0;
  int rc = 0;
  if (st.matrix->file) {
    rc = std::fclose(st.matrix->file) == 0 ? 0 : -1;
    st.matrix->file = nullptr;
  }
  st.matrix.reset();
  return rc;
}

int mtx_open_file(std::string_view dos_path) {
  auto host = dos::host_path(mtx_path_for(dos_path), dos::Resolve::Existing);
  if (!host) return -1;
  auto h = mtx_open_host(*host);
  if (!h) return -1;
  mtx_set(std::move(h));
  return 0;
}
