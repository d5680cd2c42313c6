// kvtool loc: locations of an environment file.
//   loc attach ENV [ID...]   ties every location with coordinates (or the named ones) to its
//                            nearest node, as the desk's auto-attach does
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "locations/loc_record.h"
#include "records/env_header.h"
#include "records/kf.h"
#include "records/rec_access.h"
#include "records/rec_batch.h"
#include "tools/kvtool/kvtool.h"

namespace {

struct FileCloser {
  KeyedFile* f;
  ~FileCloser() {
    if (f) kf_close(f);
  }
};

// Attaches one location as the desk's auto-attach does; true when its node changed (and the
// record was written).
bool attach(KeyedFile* f, bool km, LocationRecord& loc, RecHeldBatch& batch, int& failed) {
  char node[8];
  loc_nearest_node_in(f, km, loc, node);
  if (node[0] == ' ' || std::memcmp(node, loc.node, 8) == 0) return false;
  std::memcpy(loc.node, node, 8);
  if (!batch.begin() || rec_access('l', 'w', f, &loc, 9, 0) != 0 || !batch.done_one()) {
    ++failed;
    return false;
  }
  return true;
}

int cmd_attach(const std::string& path, const std::vector<std::string>& ids) {
  if (!std::filesystem::is_regular_file(path)) return kvtool::fail("no environment file " + path);
  FileCloser fc{kf_open_host(path.c_str(), kKfNormal)};
  if (fc.f == nullptr) return kvtool::fail("cannot open " + path + " for writing");
  EnvHeader h;
  std::memset(&h, 0, sizeof h);
  h.key = 'g';
  // Without a header the distances are in miles, as in a new environment.
  const bool km = kf_read(fc.f, &h, sizeof h, 1, 1) == std::int16_t(sizeof h) && h.units == 1;
  // The nodes stay as they are while the locations are attached: the search reads them once.
  const LocNearestNodeIndex index(fc.f, km);
  if (index.size() == 0) return kvtool::fail(path + " has no nodes with coordinates");
  int changed = 0, failed = 0;
  rec_take_skipped();
  {
    RecHeldBatch batch(fc.f);
    LocationRecord loc;
    if (ids.empty()) {
      for (bool first = true; loc_walk(fc.f, loc, first); first = false)
        if (attach(fc.f, km, loc, batch, failed)) ++changed;
    } else {
      for (std::string id : ids) {
        for (char& c : id) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (id.empty() || id.size() > 8) return kvtool::fail("a location ID has 1 to 8 characters");
        std::memset(loc.id, ' ', 8);
        std::memcpy(loc.id, id.data(), id.size());
        if (rec_access('l', 'r', fc.f, &loc, 9, 9) <= 0) return kvtool::fail("no location " + id);
        if (attach(fc.f, km, loc, batch, failed)) ++changed;
      }
    }
    if (!batch.commit()) failed += batch.pending() + 1;
    changed = batch.committed();
  }
  if (failed) return kvtool::fail("writing locations failed");
  const std::int16_t c = kf_close(fc.f);
  fc.f = nullptr;
  if (c != 0) return kvtool::fail("closing " + path + " failed");
  // The network's derived file no longer matches its attachment points.
  if (changed > 0) {
    std::filesystem::path slm(path);
    for (const char* ext : {".SLM", ".slm"}) {
      slm.replace_extension(ext);
      std::error_code ec;
      std::filesystem::remove(slm, ec);
    }
  }
  std::printf("%d location%s attached\n", changed, changed == 1 ? "" : "s");
  // The walk went on past records it could not read; they keep whatever node they had.
  if (const RecSkipped s = rec_take_skipped(); s.count > 0)
    return kvtool::fail(std::to_string(s.count) + " unreadable location record" + (s.count == 1 ? "" : "s") +
                        " passed over, the first " + s.first_id);
  return 0;
}

int run(const kvtool::Args& a) {
  if (a.size() >= 2 && a[0] == "attach") return cmd_attach(a[1], std::vector<std::string>(a.begin() + 2, a.end()));
  return kvtool::fail("usage: kvtool loc attach ENV [ID...]");
}

}  // namespace

KVTOOL_GROUP(loc, "loc", "loc attach ENV [ID...]      tie locations to their nearest nodes", run);
