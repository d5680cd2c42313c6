// kvtool loc: locations of an environment file.
//   loc attach ENV [ID...]   ties every location with coordinates (or the named ones) to its
//                            nearest node, as the desk's auto-attach does
//   loc geocode ENV ID       places one location from its address on the street map of its
//                            state (STATE.KVL beside ENV or along KVDESK_PATH), as the location
//                            editor's Geocode does, and prints the grade, position and status
//   loc geocode ENV ID --kart  the same on the Kart geocoder: the index the city index names for
//                            the location's city, in the directory of the environment's Kart
//                            maps; where the desk would offer the Address List the candidates
//                            are printed and nothing is placed
//   loc geocode ENV --all    geocodes every location as the Location List's Geocode does and
//                            prints the summary of GEOCODE.LOG, which it writes beside ENV
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "geocode/gcd_kart.h"
#include "geocode/gcd_locate.h"
#include "geocode/ui/gcd_geocode.h"
#include "locations/loc_record.h"
#include "mapview/map_kart.h"
#include "mapview/map_params.h"
#include "platform/dos/dos_path.h"
#include "records/edition.h"
#include "records/env_file.h"
#include "process/app_path.h"
#include "process/app_process.h"
#include "shell/browse_list.h"
#include "shell/msg_library.h"
#include "shell/report/report_output.h"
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
  // A location with no coordinates yet (an address still to be geocoded) stands nowhere: the
  // node nearest 0,0 can lie within the search's reach of a whole region and is no answer.
  if (loc.longitude == 0 && loc.latitude == 0) return false;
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

// The environment opened as the desk opens it, on drive C: (its directory), with the messages
// of the definition library for the log.
struct OpenedEnv {
  bool ok = false;
  OpenedEnv(const std::string& path, std::string& error) {
    const std::filesystem::path p = std::filesystem::absolute(path);
    if (!std::filesystem::is_regular_file(p)) {
      error = "no environment file " + path;
      return;
    }
    dos::reset_drives_from_environment();
    if (std::getenv("KVDESK_DRIVE_C") == nullptr && !dos::set_drive('C', p.parent_path().string())) {
      error = "cannot use " + p.parent_path().string() + " as drive C:";
      return;
    }
    const std::string name = p.filename().string();
    if (env_open("C:\\" + name) != 0) {
      error = "cannot open " + path + " as an environment";
      return;
    }
    std::strcpy(env_state().env_dir, "C:\\");
    std::memset(env_state().env_name, ' ', 8);
    const std::string stem = p.stem().string();
    std::memcpy(env_state().env_name, stem.data(), std::min<std::size_t>(8, stem.size()));
    std::string lib;
    if (app_find_on_path("KVDEF.LIB", lib) == 1) {
      msg_library_open_close(lib.c_str());
      msg_read_edition_settings();
    }
    rpt_state().message_text = [](int number, char* out, int width) {
      msg_text(-number, out, width);
      return true;
    };
    ok = true;
  }
  ~OpenedEnv() {
    if (!ok) return;
    rpt_state().message_text = nullptr;
    if (msg_library_is_open()) msg_library_open_close("");
    kf_close(env_state().file);
    env_state().file = nullptr;
  }
};

const char* kind_name(std::int16_t kind) {
  return kind == 1 ? "address" : kind == 2 ? "intersection" : "street";
}

// One location on the Kart geocoder, as the location editor's Geocode runs it with Kart data.
int geocode_kart(KeyedFile* f, LocationRecord& loc, const std::string& id) {
  // The environment's Kart maps say where the index files lie; its parameters how to match.
  if (map_kart_read_record() < 0) return kvtool::fail("cannot read the Kart map record of the environment");
  DisplayThresholds thresholds;
  map_read_kart_params(thresholds);
  std::vector<AddressMatch> matches;
  std::int16_t kind = 0;
  app_status() = 0;
  const int count = gcd_kart_locate(loc, matches, kind);
  // Nothing found leaves the kind as it was; a single match placed has its own.
  if (count == 0 && kind == 0) {
    const std::int16_t why = app_status() != 0 ? app_status() : kMsgAddressNotFound;
    app_status() = 0;
    return kvtool::fail(id + ": " + msg_text_trimmed(why, 80));
  }
  if (count > 0) {
    std::printf("%d candidates, the last %s %s: the desk offers the Address List\n", count, kind == 3 ? "a" : "an",
                kind_name(kind));
    for (int n = 0; n < count; ++n) {
      const AddressMatch& m = matches[static_cast<std::size_t>(n)];
      // Longitudes positive west, as the desk stores them.
      std::printf("%d latitude %d longitude %d street \"%.*s\" city \"%.*s\"\n", n + 1,
                  gcd_degrees_units(m.latitude), -gcd_degrees_units(m.longitude), kMatchStreetLength, m.street,
                  kMatchCityLength, m.city);
    }
    std::printf("not placed\n");
    return 1;
  }
  std::printf("match %s\n", kind_name(kind));
  std::printf("latitude %d longitude %d status %c node %.8s\n", loc.latitude, loc.longitude, loc.plot_status, loc.node);
  if (rec_access('l', 'w', f, &loc, 9, 0) != 0) return kvtool::fail("writing " + id + " failed");
  return 0;
}

int cmd_geocode(const kvtool::Args& a) {
  if (a.size() != 3 && !(a.size() == 4 && a[3] == "--kart"))
    return kvtool::fail("usage: kvtool loc geocode ENV ID [--kart] | kvtool loc geocode ENV --all");
  std::string error;
  OpenedEnv env(a[1], error);
  if (!env.ok) return kvtool::fail(error);
  KeyedFile* f = env_state().file;
  app_status() = 0;
  if (a[2] == "--all") {
    auto list = app_new_record_list('l', 8, 1, f, 800);
    LocationRecord buffer;
    list->record = &buffer;
    list->key = reinterpret_cast<char*>(&buffer);
    char text[81] = {};
    gcd_batch_geocode(*list, text);
    if (app_status() != 0) return kvtool::fail("geocoding failed: message " + std::to_string(app_status()));
    std::string t(text);
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    std::printf("%s\n", t.c_str());
    return 0;
  }
  std::string id = a[2];
  for (char& c : id) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (id.empty() || id.size() > 8) return kvtool::fail("a location ID has 1 to 8 characters");
  LocationRecord loc;
  std::memset(loc.id, ' ', 8);
  std::memcpy(loc.id, id.data(), id.size());
  if (rec_access('l', 'r', f, &loc, 9, 9) <= 0) return kvtool::fail("no location " + id);
  std::int16_t e = 0;
  if (gcd_check_location(loc, e) != 0) return kvtool::fail(id + ": " + msg_text_trimmed(e, 80));
  if (a.size() == 4) return geocode_kart(f, loc, id);
  StreetIndexCursor cursor;
  gcd_open_street_map(loc.state, cursor, e);
  if (e != 0) return kvtool::fail(id + ": " + msg_text_trimmed(e, 80));
  std::int16_t found = 0;
  const int grade = gcd_locate_by_street_index(loc, edition_settings().letter == 'U', cursor, found);
  StreetRecord closing;
  gcd_street_index(cursor, kIndexClose, closing, 'd');
  std::printf("grade %d\n", grade);
  if (found == 0) {
    std::printf("not placed: the desk offers the street Address List\n");
    return 1;
  }
  std::printf("latitude %d longitude %d status %c node %.8s\n", loc.latitude, loc.longitude, loc.plot_status, loc.node);
  // The write packs the record in its buffer.
  if (rec_access('l', 'w', f, &loc, 9, 0) != 0) return kvtool::fail("writing " + id + " failed");
  return 0;
}

int run(const kvtool::Args& a) {
  if (a.size() >= 2 && a[0] == "attach") return cmd_attach(a[1], std::vector<std::string>(a.begin() + 2, a.end()));
  if (!a.empty() && a[0] == "geocode") return cmd_geocode(a);
  return kvtool::fail("usage: kvtool loc attach ENV [ID...] | kvtool loc geocode ENV ID [--kart]|--all");
}

}  // namespace

KVTOOL_GROUP(loc, "loc",
             "loc attach ENV [ID...]      tie locations to their nearest nodes\n"
             "  loc geocode ENV ID [--kart]|--all\n"
             "                              place locations from their addresses on the street maps\n"
             "                              (or one on the Kart geocoder)",
             run);
