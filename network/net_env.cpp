#include "network/net_env.h"

#include <cstring>
#include <memory>

#include "network/net_break.h"
#include "network/net_state.h"
#include "process/app_process.h"
#include "records/env_header.h"
#include "records/location_record.h"
#include "records/rec_access.h"

namespace {

bool read_header(KeyedFile* env, EnvHeader& h) {
  std::memset(&h, 0, sizeof h);
  h.key = 'g';
  return kf_read(env, &h, sizeof h, 1, 1) == static_cast<std::int16_t>(sizeof h);
}

}  // namespace

NetSettings net_env_settings(KeyedFile* env) {
  EnvHeader h;
  if (!read_header(env, h)) return NetSettings{};
  return net_settings_from_header(reinterpret_cast<const std::uint8_t*>(&h));
}

bool net_env_set_in_memory(KeyedFile* env, bool in_memory) {
  EnvHeader h;
  if (!read_header(env, h)) return false;
  h.matrix_in_memory = in_memory ? 1 : 0;
  return kf_write(env, &h, 1, sizeof h) == 0;
}

MtxNodeReader net_env_node_reader(KeyedFile* env) {
  auto started = std::make_shared<bool>(false);
  return [env, started](NodeRecord& n) -> int {
    std::int16_t rc;
    if (!*started) {
      *started = true;
      std::memset(&n, ' ', sizeof n);
      n.kind = 'n';
      rec_take_skipped();
      rc = rec_access('n', 'r', env, &n, 1, 1);
    } else {
      rc = rec_access('n', 'n', env, &n, 1, 0);
    }
    // A network built without a node it could not read would be wrong without a word: it is
    // a read error, as it always was.
    if (rec_state().skipped.count > 0) return -1;
    return rc > 0 ? 1 : rc == 0 ? 0 : -1;
  };
}

MtxLocationReader net_env_location_reader(KeyedFile* env) {
  auto loc = std::make_shared<LocationRecord>();
  auto started = std::make_shared<bool>(false);
  return [env, loc, started](char* id8) -> int {
    std::int16_t rc;
    if (!*started) {
      *started = true;
      std::memset(loc.get(), ' ', sizeof *loc);
      rec_take_skipped();
      rc = rec_access('l', 'r', env, loc.get(), 1, 1);
    } else {
      rc = rec_access('l', 'n', env, loc.get(), 1, 0);
    }
    if (rec_state().skipped.count > 0) return -1;  // as for the nodes
    if (rc <= 0) return rc == 0 ? 0 : -1;
    std::memcpy(id8, loc->node, 8);
    return 1;
  };
}

int net_env_load_in_memory(KeyedFile* env, const NetSettings& s) {
  auto h = std::make_unique<MatrixHandle>();
  MtxLoad w;
  mtx_mem_load_nodes(*h, w, net_env_node_reader(env));
  mtx_mem_load_links(*h, w, s);
  const int status = app_status();
  // A load stopped by the user, or by a file it could not read, leaves no matrix.
  if (status != 0 && status != kMtxNoNode) return status;
  mtx_mem_finish(*h, w);
  mtx_set(std::move(h));
  net_state().left_out = w.left_out;
  return status;
}
