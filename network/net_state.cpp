/*
 * Owns the one loaded matrix, which comes from a matrix file or from the open environment's
 * network. Replacing it through mtx_set releases the old one and registers a callback that drops
 * an in-memory matrix after a network change, so the next mtx_load_network loads afresh.
 */
#include "network/net_state.h"

#include <cstdio>

#include "network/net_env.h"
#include "platform/dos/dos_path.h"
#include "process/app_process.h"
#include "records/env_file.h"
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
  // Clears left_out too, so a loader must record what it left out after this call.
  mtx_free();
  net_state().matrix = std::move(h);
  rec_state().release_network_matrix = &release_in_memory;
}

int mtx_free() {
  NetState& st = net_state();
  st.left_out = MtxLeftOut{};
  if (!st.matrix) return 0;
  int rc = 0;
  if (st.matrix->file) {
    // Closed here so that a failure can be returned; the matrix is dropped either way.
    rc = std::fclose(st.matrix->file) == 0 ? 0 : -1;
    st.matrix->file = nullptr;
  }
  st.matrix.reset();
  return rc;
}

int mtx_open_file(std::string_view dos_path) {
  auto host = dos::host_path(mtx_path_for(dos_path), dos::Resolve::Existing);
  if (!host) return -1;
  // Opened before mtx_set frees anything, so on failure the previous matrix stays loaded.
  auto h = mtx_open_host(*host);
  if (!h) return -1;
  mtx_set(std::move(h));
  return 0;
}

int mtx_load_network() {
  if (net_state().matrix) return 0;
  EnvState& env = env_state();
  // Stays 1 even if the load below fails.
  env.header.matrix_in_memory = 1;
  app_status() = 0;
  app_install_break_handler();
  if (env.file == nullptr) {
    app_status() = kMtxNoNode;
    return kMtxNoNode;
  }
  const NetSettings s = net_settings_from_header(reinterpret_cast<const std::uint8_t*>(&env.header));
  return net_env_load_in_memory(env.file, s);
}

void net_install_env_hooks() {
  EnvHooks& h = env_state().hooks;
  // A missing or unusable file leaves the environment without a matrix, without a message:
  // the first trip loads the network instead.
  h.open_matrix = [](const std::string& env_path) { mtx_open_file(env_path); };
  h.free_matrix = [] { mtx_free(); };
}
