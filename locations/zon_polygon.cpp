#include "locations/zon_polygon.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos/dos_file.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/file_names.h"
#include "records/rec_access.h"
#include "records/rec_util.h"

namespace {

// Products of two coordinate differences need 66 bits.
__extension__ typedef __int128 Wide;

bool printable(char c) { return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F; }

// The quantities of an order times its copies in the widths the totals keep them: weight in 32
// bits, volume in unsigned and pallets in signed 16 bits, each wrapping as the fields do.
std::int32_t times32(std::int32_t v, std::int16_t n) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) * static_cast<std::uint32_t>(n));
}
std::int32_t add32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::uint16_t times_u16(std::uint16_t v, std::int16_t n) {
  return static_cast<std::uint16_t>(std::uint32_t{v} * static_cast<std::uint32_t>(n));
}
std::int16_t times_i16(std::int16_t v, std::int16_t n) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) * static_cast<std::uint32_t>(n)));
}

std::int16_t copies_of(const OrderRecord& o) { return o.frequency > 1 ? o.frequency : std::int16_t{1}; }

bool same_path(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

}  // namespace

int zon_valid_code(const char code[3]) {
  return code[0] != ' ' && printable(code[0]) && printable(code[1]) && printable(code[2]) ? 1 : 0;
}

int zon_point_in_polygon(const ZonePolygon& polygon, std::int32_t x, std::int32_t y, std::int32_t x_limit) {
  if (polygon.size() < 3) return 0;
  // The ray is horizontal, so where it meets an edge is worked out exactly (the general segment
  // test rescales and clips in 16 bits and can miss an edge that the ray touches at its end,
  // which is the very case the vertex rule counts on).
  const Wide lo = std::min(x, x_limit), hi = std::max(x, x_limit);
  int crossings = 0;
  for (const ZoneEdge& e : polygon) {
    const std::int32_t y_low = std::min(e.y1, e.y2), y_high = std::max(e.y1, e.y2);
    if (y <= y_low || y > y_high) continue;
    // The edge meets the line of the ray at x = x1 + (y - y1)(x2 - x1) / (y2 - y1).
    Wide dy = Wide{e.y2} - e.y1;
    Wide num = Wide{e.x1} * dy + (Wide{y} - e.y1) * (Wide{e.x2} - e.x1);
    if (dy < 0) dy = -dy, num = -num;
    if (num >= lo * dy && num <= hi * dy) ++crossings;
  }
  return crossings % 2;
}

ZoneBox zon_polygon_box(const ZonePolygon& polygon) {
  ZoneBox b;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const ZoneEdge& e = polygon[i];
    if (i == 0) {
      b = {e.x1, e.x1, e.y1, e.y1};
      continue;
    }
    b.x_min = std::min(b.x_min, e.x1), b.x_max = std::max(b.x_max, e.x1);
    b.y_min = std::min(b.y_min, e.y1), b.y_max = std::max(b.y_max, e.y1);
  }
  return b;
}

void zon_locations_inside(KeyedFile* env, const ZonePolygon& polygon,
                          const std::function<void(const LocationIndexRecord&)>& inside) {
  if (env == nullptr || polygon.size() < 3) return;
  const ZoneBox box = zon_polygon_box(polygon);
  LocationIndexRecord idx;
  std::memset(&idx, 0, sizeof idx);
  idx.kind = 'a';
  for (std::int16_t got = rec_access('a', 'r', env, &idx, 1, 1); got > 0;) {
    if (idx.longitude >= box.x_min && idx.longitude <= box.x_max && idx.latitude >= box.y_min &&
        idx.latitude <= box.y_max && zon_point_in_polygon(polygon, idx.longitude, idx.latitude, box.x_min) == 1) {
      const LocationIndexRecord here = idx;
      inside(here);
      // The call may have written and so moved the cursor: the walk goes on from this key, or
      // from the record after it when it is gone meanwhile.
      idx = here;
      got = rec_access('a', 'r', env, &idx, 1, 9);
      if (got <= 0) break;
      if (std::memcmp(idx.id, here.id, 8) != 0) continue;
    }
    got = rec_access('a', 'n', env, &idx, 1, 0);
  }
}

KeyedFile* zon_open_tempzone() {
  const EnvState& env = env_state();
  char path[kFilPathSize];
  fil_make_path(env.order_dir, "TEMPZONE", 'o', path);
  if (path[0] == '\0') return nullptr;
  // Making TEMPZONE afresh deletes it: never while it is the order file the orders come from.
  if (env.order_file != nullptr) {
    char current[kFilPathSize];
    fil_make_path(env.order_dir, std::string(env.order_name, 8).c_str(), 'o', current);
    if (same_path(current, path)) return nullptr;
  }
  if (dos::file_exists(path)) {
    if (KeyedFile* old = kf_open(path, kKfNormal)) {
      kf_close(old);
    } else if (kf_open_failure() == kKfOpenForWriting) {
      return nullptr;
    }
    // A TEMPZONE that does not open as a keyed file is a damaged copy of an earlier polygon:
    // left in place it would stop every later polygon from copying its orders.
    if (dos::delete_file(path) != 0) return nullptr;
  }
  if (env_create_data_file(path) != 0) return nullptr;
  return kf_open(path, kKfNormal);
}

std::int16_t zon_split_order(KeyedFile* file, const OrderRecord& order, RecHeldBatch* batch, bool* capped) {
  if (file == nullptr) return kRecWriteFailed;
  std::int16_t copies = copies_of(order);
  if (copies > kZonMaxCopies) {
    copies = kZonMaxCopies;
    if (capped != nullptr) *capped = true;
  }
  int base = 8;
  while (base > 0 && (order.id[base - 1] == ' ' || order.id[base - 1] == '\0')) --base;
  OrderRecord copy;
  OrderRecord probe;
  for (int k = 1; k <= copies; ++k) {
    copy = order;
    if (copies > 1) {
      char suffix[8];
      const int digits = std::snprintf(suffix, sizeof suffix, "-%d", k);
      const int keep = std::min(base, 10 - digits);
      std::memset(copy.id + keep, ' ', std::size_t(10 - keep));
      std::memcpy(copy.id + keep, suffix, std::size_t(digits));
    }
    copy.frequency = 1;
    // Two orders of one ten-character prefix give the same copy IDs: the second must not
    // replace the first.
    std::memcpy(probe.id, copy.id, 10);
    if (rec_access('o', 'r', file, &probe, 10, 10) > 0) return kZonCopyKeyTaken;
    app_status() = 0;
    if (batch != nullptr && !batch->begin()) return kRecWriteFailed;
    const std::int16_t rc = rec_access('o', 'w', file, &copy, 10, 0);
    if (rc != 0) return rc;
    if (batch != nullptr && !batch->done_one()) return kRecWriteFailed;
  }
  return 0;
}

std::int16_t zon_orders_in_polygon(const ZonePolygon& polygon, ZoneOrderTotals& out, bool* capped) {
  KeyedFile* temp = zon_open_tempzone();
  RecHeldBatch batch(temp);
  std::vector<char> ids;  // 8-character IDs in key order, so sorted
  zon_locations_inside(env_state().file, polygon, [&ids](const LocationIndexRecord& idx) {
    ids.insert(ids.end(), idx.id, idx.id + 8);
  });
  std::memset(&out, 0, sizeof out);
  std::int16_t status = 0;
  KeyedFile* orders = env_state().order_file;
  const std::int32_t count = static_cast<std::int32_t>(ids.size() / 8);
  if (orders != nullptr && count > 0) {
    OrderRecord o;
    std::memset(&o, 0, sizeof o);
    for (std::int16_t got = rec_access('o', 'r', orders, &o, 0, 0); got > 0; got = rec_access('o', 'n', orders, &o, 0, 0)) {
      std::int32_t at = 0;
      if (rec_jump_search_huge(ids.data(), count * 8, 8, o.destination, &at) != 0) continue;
      const std::int16_t copies = copies_of(o);
      out.weight = add32(out.weight, times32(o.weight, copies));
      out.volume = add32(out.volume, times_u16(o.volume, copies));
      out.pallets = add32(out.pallets, times_i16(o.pallets, copies));
      out.most_copies = std::max(out.most_copies, copies);
      if (temp != nullptr) {
        const std::int16_t rc = zon_split_order(temp, o, &batch, capped);
        if (rc != 0 && status == 0) status = rc;
      }
    }
  }
  if (out.weight > 0 || out.volume > 0 || out.pallets > 0) {
    out.load_weight = kZoneLoadWeight;
    out.load_volume = kZoneLoadVolume;
    out.load_other = 0;
    // Weight alone decides the loads; with none (or a negative sum from damaged orders) the
    // orders still make one load, and the count stays within its 16 bits.
    const std::int32_t loads = std::clamp<std::int32_t>(out.weight / kZoneLoadWeight + 1, 1, 32767);
    out.loads = static_cast<std::int16_t>(loads);
    out.average_weight = out.weight / loads;
    out.average_volume = out.volume / loads;
    out.average_pallets = out.pallets / loads;
  }
  if (temp != nullptr) {
    if (!batch.commit() && status == 0) status = kRecWriteFailed;
    kf_close(temp);
  }
  return status;
}
