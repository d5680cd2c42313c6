#include "network/net_env.h"

#include <cstring>
#include <memory>

#include "network/net_break.h"
#include "network/net_state.h"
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
      rc = rec_access('n', 'r', env, &n, 1, 1);
    } else {
      rc = rec_access('n', 'n', env, &n, 1, 0);
    }
    return rc > 0 ? 1 : rc == 0 ? 0 : -1;
  };
}

std::vector<std::string> net_env_neighborhood_nodes(KeyedFile* env) {
  std::vector<std::string> out;
  auto loc = std::make_unique<LocationRecord>();
  std::memset(loc.get(), ' ', sizeof *loc);
  std::int16_t rc = rec_access('l', 'r', env, loc.get(), 1, 1);
  while (rc > 0) {
    if (loc->node[0] != ' ' && loc->node[0] != '\0') out.emplace_back(loc->node, 8);
    if (net_user_break()) break;
    rc = rec_access('l', 'n', env, loc.get(), 1, 0);
  }
  return out;
}

int net_env_load_in_memory(KeyedFile* env, const NetSettings& s, std::string* detail) {
  MtxNetwork net;
  if (int rc = mtx_load_network_records(net_env_node_reader(env), s, net, {}, detail)) return rc;
  mtx_set(mtx_make_in_memory(std::move(net.ids), std::move(net.coords), std::move(net.graph),
                             std::move(net.barriers)));
  return 0;
}
