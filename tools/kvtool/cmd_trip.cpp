// kvtool trip: distance, minutes and cost between two nodes or locations of an environment,
// by each way of forming the network part.
//   trip ENV FROM TO
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "network/mtx_trip.h"
#include "network/net_env.h"
#include "network/net_state.h"
#include "process/app_process.h"
#include "records/kf.h"
#include "records/location_record.h"
#include "records/rec_access.h"
#include "tools/kvtool/kvtool.h"

namespace {

// One end of the trip; a node of -1 means that the matrix does not have it.
struct End {
  int node = -1;
  std::int32_t offset = 0, lon = 0, lat = 0;
  bool location = false;
};

enum class Found { Yes, No, ReadError };

// A location is looked for first and a node only when there is none, so a location hides a node of
// the same name. A location whose node is not in the matrix gives No.
Found resolve(KeyedFile* env, const MatrixHandle& h, std::string id, End& e) {
  for (auto& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Pads a short name with blanks to eight characters and cuts a longer one.
  id.resize(8, ' ');
  auto loc = std::make_unique<LocationRecord>();
  std::memset(loc.get(), ' ', sizeof *loc);
  // The ID starts after the record's first byte; together they make up the nine bytes passed as
  // the key length.
  std::memcpy(reinterpret_cast<char*>(loc.get()) + 1, id.data(), 8);
  const std::int16_t got = rec_access('l', 'r', env, loc.get(), 9, 9);
  // A location that is there but cannot be read is no node of the same name.
  if (got < 0) return Found::ReadError;
  if (got > 0) {
    e.location = true;
    e.node = h.find(loc->node);
    // Packs north into the upper and east into the lower 16 bits. Going through uint16 keeps a
    // negative east from spilling its sign into north: north 1 and east -1 give 0x0001FFFF.
    e.offset = static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(loc->north_offset)) << 16) |
                                         static_cast<std::uint16_t>(loc->east_offset));
    e.lon = loc->longitude;
    e.lat = loc->latitude;
  } else {
    e.node = h.find(id.data());
  }
  return e.node >= 0 ? Found::Yes : Found::No;
}

int run(const kvtool::Args& a) {
  if (a.size() != 3) return kvtool::fail("usage: trip ENV FROM TO");
  KeyedFile* env = kf_open_host(a[0].c_str(), kKfReadOnly);
  if (!env) return kvtool::fail("cannot open " + a[0]);
  NetSettings s = net_env_settings(env);
  std::filesystem::path mtx(a[0]);
  mtx.replace_extension(".MTX");
  std::string how = "matrix file";
  if (auto h = mtx_open_host(mtx.string())) {
    mtx_set(std::move(h));
  } else {
    how = "network in memory";
    // Clears what the failed opening of the matrix may have left, so the load in memory starts
    // from a clean status.
    app_status() = 0;
    if (int rc = net_env_load_in_memory(env, s)) {
      kf_close(env);
      mtx_free();
      return kvtool::fail(std::string(mtx_status_text(rc)) + " [" + std::to_string(rc) + "]");
    }
  }
  const MatrixHandle& h = *net_state().matrix;
  End from, to;
  Found found = resolve(env, h, a[1], from);
  // Settled before the second lookup, so a read error names the end that caused it: FROM if that
  // one failed, else TO.
  const std::string& which = found == Found::Yes ? a[2] : a[1];
  if (found == Found::Yes) found = resolve(env, h, a[2], to);
  kf_close(env);
  if (found == Found::ReadError) {
    mtx_free();
    return kvtool::fail("read error: location " + which + " cannot be read");
  }
  if (found == Found::No) {
    mtx_free();
    return kvtool::fail("no such node or location, or its node is not in the matrix");
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(h.row_bytes));
  // The row is the origin's (paths leave from it); the origin is then end B of the trip.
  int status = 0;
  // One row serves all three modes. It must be read before the swap, while from is still the
  // origin.
  if (mtx_get_row(h, from.node, s.criterion, row.data(), row.size(), &status) != 0)
    return kvtool::fail("the origin has no row in the matrix");
  std::swap(from, to);
  std::printf("network from the %s, units %s\n", how.c_str(), s.kilometres ? "km" : "miles");
  for (char mode : {'A', 'S', 'N'}) {
    NetSettings m = s;
    m.path_mode = mode;
    // A new record for each mode, so no totals carry over from the one before.
    TripRecord t;
    t.row = row.data();
    t.node_a = static_cast<std::int16_t>(from.node);
    t.node_b = static_cast<std::int16_t>(to.node);
    t.offset_a = from.offset;
    t.offset_b = to.offset;
    t.loc_a_lon = from.lon, t.loc_a_lat = from.lat;
    t.loc_b_lon = to.lon, t.loc_b_lat = to.lat;
    mtx_trip_connectors(t, h, m);
    app_status() = 0;
    int rc = mtx_trip_network_part(t, h, m);
    app_status() = 0;
    const char* name = mode == 'A' ? "always through the nodes" : mode == 'S' ? "sometimes" : "never (blend)";
    // An unreachable result ends this mode only; the others are still tried.
    if (rc == kTripNoColumn) {
      std::printf("%-26s unreachable [637]\n", name);
      continue;
    }
    std::printf("%-26s distance %u.%u  minutes %u  cost %u%s\n", name, t.total[0] / 10, t.total[0] % 10,
                t.total[1], t.total[2], rc ? "  [537]" : "");
  }
  mtx_free();
  return 0;
}

}  // namespace

KVTOOL_GROUP(trip, "trip",
             "trip ENV FROM TO              distance, minutes and cost between two nodes or locations\n"
             "                              for each path mode (uses ENV.MTX, else the network)",
             run);
