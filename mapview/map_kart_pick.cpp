#include "mapview/map_kart_pick.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kartmap/md_font.h"
#include "kartmap/mr_map.h"
#include "mapview/binding/gk_binding.h"
#include "mapview/map_kart.h"
#include "shell/dlg_dialogs.h"

namespace {

constexpr std::int32_t kPickHalf = 5000;  // world units, the window and the tolerance
constexpr std::uint32_t kLineClasses = 0x1E;
constexpr std::uint32_t kPointClasses = 0x01;
constexpr std::int16_t kPartTypes[] = {1, 22};
constexpr std::int16_t kItemKinds[] = {6, 5};  // the part's box, the attribute reference
constexpr std::int16_t kAnyAttribute[] = {10};
constexpr std::size_t kNameBuffer = 80;
constexpr int kPacketPoints = 10;
constexpr std::int32_t kDeviceHeight = 480;
constexpr std::int16_t kLabelColour = 14;
constexpr std::int16_t kLabelCharW = 8, kLabelCharH = 6;
constexpr std::int32_t kLabelRise = 10;

void report(const char* format, int status) {
  char text[48];
  std::snprintf(text, sizeof text, format, status);
  dlg_message(text);
}

// A library status to report, or 0.
std::int16_t failed(MapDatabaseHandle* h) { return h == nullptr ? kMrBadHandle : mrStatus(h); }

// Ends the retrieval on every way out. A handle's status stays until it is cleared and stops
// every later call, its end too, so a failed retrieval is cleared first: else it would stay
// bound to its database, which could then not be closed.
struct Retrieval {
  MapDatabaseHandle* r = nullptr;
  ~Retrieval() {
    if (r == nullptr) return;
    mrClearStatus(r);
    mrRetrieveEnd(r);
  }
};

// Searches the open maps in the record's order; the first that holds a feature of the classes
// within the tolerance of the click gives its name (into `name`, terminated). 1 with a name.
int find_name(std::int16_t x, std::int16_t y, std::uint32_t classes, std::vector<char>& name) {
  KartMapState& k = map_kart_state();
  if (k.record.count <= 0 || k.style == nullptr) return 0;
  std::int16_t count = 1;
  std::int32_t p[2] = {x, kDeviceHeight - y};
  // Before the first drawing there is no transform to go back through.
  if (map_kart_hook_xform_inv(k.style, 1, &count, p) != 0) return 0;
  const MrPoint world{p[0], p[1]};
  const MrPoint half{kPickHalf, kPickHalf};
  const int maps = std::min<int>(k.record.count, kKartMaxMaps);
  for (int j = 0; j < maps; ++j) {
    KartOpenMap* m = k.maps[j];
    if (m == nullptr || m->db == nullptr) continue;
    MapDatabaseHandle* db = m->db;
    Retrieval rt;
    rt.r = mrRetrieveBegin(db, 1, 1, classes, k.detail, &world, &half, kPartTypes, kItemKinds);
    std::int16_t st = mrStatus(db);
    if (st == 0) st = failed(rt.r);
    if (st != 0) {
      report("mrRetrieveBegin error = %d", st);
      // Left on the database, the status would stop the next drawing as well.
      mrClearStatus(db);
      return 0;
    }
    MrPoint nearest{};
    std::int32_t segment = 0, best = kMrFar;
    FeatureInfo info;
    const int got = mrFeatureFind(db, &world, classes, &half, k.detail, 1, nullptr, 0, 0, &nearest, &segment, &info,
                                  &best);
    if ((st = mrStatus(db)) != 0) {
      report("mrFeatureFind error = %d", st);
      mrClearStatus(db);
      return 0;
    }
    if (got == 0 || best >= kPickHalf) continue;
    mrFeatureSet(rt.r, &info);
    if ((st = failed(rt.r)) != 0) {
      report(" mrFeatureSet error = %d", st);
      return 0;
    }
    std::array<MrPoint, kPacketPoints> points{};
    std::uint8_t box[16] = {};
    FeatureId id{};
    std::array<AttributeResult, 2> items{};
    items[0].room = sizeof box, items[0].dest = box;
    items[1].room = sizeof id, items[1].dest = &id;
    FeatureInfo packet;
    const int delivered = mrFeaturePacket(rt.r, kPacketPoints, points, &packet, items);
    if ((st = failed(rt.r)) != 0) {
      report(" mrFeaturePacket error = %d", st);
      return 0;
    }
    if (delivered == 0) return 0;
    std::array<AttributeResult, 1> text{};
    text[0].room = static_cast<std::uint16_t>(name.size());
    text[0].dest = name.data();
    std::int32_t position = 0;
    const int walked = mrFeatureAttrib(rt.r, &id, kAnyAttribute, &position, 1, text);
    if ((st = failed(rt.r)) != 0) {
      report("mrFeatureAttrib error = %d", st);
      return 0;
    }
    if (walked == 0) return 0;
    // The item's bytes are the name; the buffer ends it.
    name[std::min<std::size_t>(text[0].size, name.size() - 1)] = '\0';
    // A failed end leaves the retrieval bound: the guard ends it again once its status is cleared.
    if (mrRetrieveEnd(rt.r) != 0) {
      report("mrRetrieveEnd error = %d", mrStatus(rt.r));
      return 0;
    }
    rt.r = nullptr;
    return 1;
  }
  return 0;
}

}  // namespace

int map_kart_feature_at(std::int16_t x, std::int16_t y, char kind) {
  std::vector<char> name(kNameBuffer, '\0');
  if (find_name(x, y, kind == 'l' ? kLineClasses : kPointClasses, name) == 0) return 0;
  KartMapState& k = map_kart_state();
  if (k.draw != nullptr) {
    k.draw->colour = kLabelColour;
    k.draw->line_style = 1;
  }
  gk_set_color(kLabelColour);
  const auto length = static_cast<std::int16_t>(strnlen(name.data(), name.size()));
  mdStrokeText(x, kDeviceHeight - y + kLabelRise, 0, kLabelCharW, kLabelCharH, length, name.data(),
               map_kart_hook_move_to, map_kart_hook_line_to, map_kart_draw_shield, map_kart_shield_size, k.draw);
  return 0;
}

int map_kart_street_at(std::int16_t x, std::int16_t y, char out_name[kKartStreetNameSize]) {
  std::vector<char> name(kNameBuffer, '\0');
  if (find_name(x, y, kLineClasses, name) == 0) return 0;
  std::memcpy(out_name, name.data(), kKartStreetNameSize);
  return 1;
}

int map_kart_streets_at(std::int16_t x, std::int16_t y, char first20[kKartStreetNameSize],
                        char second20[kKartStreetNameSize]) {
  // The name's bytes after its end are zeros: shown and joined as blanks.
  auto blanked = [](char* n) { std::replace(n, n + kKartStreetNameSize, '\0', ' '); };
  std::memset(first20, ' ', kKartStreetNameSize);
  std::memset(second20, ' ', kKartStreetNameSize);
  int found = map_kart_street_at(x, y, first20);
  blanked(first20);
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      char name[kKartStreetNameSize];
      if (map_kart_street_at(static_cast<std::int16_t>(x + dx), static_cast<std::int16_t>(y + dy), name) == 0) continue;
      blanked(name);
      if (std::memcmp(name, first20, kKartStreetNameSize) == 0) continue;
      std::memcpy(second20, name, kKartStreetNameSize);
      return 1;
    }
  }
  return found;
}
