// The retrieval and drawing hooks of the Kart map drawing and the highway shields.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <span>

#include "mapview/binding/gk_binding.h"
#include "mapview/map_kart.h"
#include "mapview/map_state.h"
#include "process/app_process.h"
#include "shell/field_format.h"

namespace {

constexpr std::int32_t kDeviceHeight = 480;
// Bounds the point buffers of the area hook, which hold one element more for the closing point.
constexpr int kAreaPoints = 1000;  // the area capacity set at start

// The hooks receive untyped pointers. Retrieval hooks must be given a KartOpenMap and drawing
// hooks a KartDrawContext, since the cast checks nothing.
KartOpenMap* open_map(void* db) { return static_cast<KartOpenMap*>(db); }
KartDrawContext* context(void* user) { return static_cast<KartDrawContext*>(user); }

// Device y grows upward, the screen's downward.
gk_word screen_x(std::int64_t x) { return fld_sat16(x); }
// The subtraction is done in 64 bits, so an extreme y cannot overflow before it is narrowed. A
// device y of 200 becomes screen row 280.
gk_word screen_y(std::int64_t y) { return fld_sat16(kDeviceHeight - y); }

// Reads item i of the last packet by copying bytes, which makes no demand on the alignment of the
// destination buffer. T must match the kind at that position in the list given to mrRetrieveBegin.
template <typename T>
T item(const KartOpenMap& m, int i) {
  T v{};
  std::memcpy(&v, m.items[i].dest, sizeof v);
  return v;
}

// A copy of the feature's attribute reference kept for the labels; null when no block can be had.
FeatureId* store_reference(KartOpenMap& m, const FeatureId& id) {
  KartRefBlock* b = &m.refs;
  // The block number is ref_count / kKartRefBlock, so a count equal to the block size takes one
  // step and lands on slot 0 of the second block. Blocks already linked are used again, and stored
  // entries are not moved when the chain grows.
  for (std::int32_t skip = m.ref_count / kKartRefBlock; skip > 0; --skip) {
    if (b->next == nullptr) {
      void* fresh = m.memory.allocate(sizeof(KartRefBlock));
      if (fresh == nullptr) return nullptr;
      b->next = new (fresh) KartRefBlock{};
    }
    b = b->next;
  }
  FeatureId* slot = &b->refs[m.ref_count % kKartRefBlock];
  *slot = id;
  // Counted only once the slot is filled; a failed allocation returns earlier and leaves the count
  // as it was.
  ++m.ref_count;
  return slot;
}

// A closed polygon of percentages of the shield's 28 by 22, filled and outlined.
struct ShieldPoint {
  std::int8_t px, py;
};
// Takes x, y as the lower left corner in device coordinates, because percentages grow upward. The
// caller's point list may hold 27 entries at most, as the arrays need one more for closing.
void shield_polygon(std::int32_t x, std::int32_t y, std::span<const ShieldPoint> points, gk_word fill) {
  gk_word xs[28], ys[28];
  std::size_t n = 0;
  for (const ShieldPoint& p : points) {
    // Adding 50 rounds to the nearest pixel: 97 percent of 28 gives 2766 / 100 = 27.
    xs[n] = screen_x(x + (p.px * 28 + 50) / 100);
    ys[n] = screen_y(y + (p.py * 22 + 50) / 100);
    ++n;
  }
  xs[n] = xs[0], ys[n] = ys[0];
  const auto count = static_cast<gk_word>(n + 1);
  gk_move_to(xs[0], ys[0]);
  gk_fill_polygon(xs, ys, count, fill);
  // The outline follows the fill, which would otherwise paint over it. Colour 15 stays current
  // afterwards.
  gk_set_color(15);
  gk_polygon(xs, ys, count);
}

// The top band and the body share the points at 75 percent height, so the two separately filled
// pieces meet without a gap.
constexpr ShieldPoint kInterstateTop[] = {{3, 75},  {10, 100}, {20, 93}, {30, 90}, {40, 93}, {50, 100},
                                          {60, 93}, {70, 90},  {80, 93}, {90, 100}, {97, 75}};
constexpr ShieldPoint kInterstateBody[] = {{3, 75}, {0, 65},  {5, 40},   {20, 20}, {50, 0},
                                           {80, 20}, {95, 40}, {100, 65}, {97, 75}};
constexpr ShieldPoint kUsHighway[] = {{0, 80},   {10, 100}, {20, 93}, {30, 90}, {40, 93}, {50, 100}, {60, 93},
                                      {70, 90},  {80, 93},  {90, 100}, {100, 80}, {93, 70}, {90, 60}, {90, 50},
                                      {100, 40}, {100, 20}, {90, 10}, {60, 10}, {60, 10}, {50, 0},  {40, 10},
                                      {10, 10},  {0, 20},   {0, 40},  {7, 50},  {10, 60}, {7, 70}};
constexpr ShieldPoint kStateHighway[] = {{0, 60},   {5, 70},   {20, 85}, {40, 90}, {60, 90}, {80, 85},
                                         {95, 70},  {100, 60}, {100, 40}, {95, 30}, {80, 15}, {60, 10},
                                         {40, 10},  {20, 15},  {5, 30},  {0, 40}};
// The 27 points of the largest shield plus the closing one fill the 28 elements in shield_polygon
// exactly.
static_assert(std::size(kUsHighway) == 27 && std::size(kStateHighway) == 16);

}  // namespace

// ---- Retrieval -------------------------------------------------------------------------------

int map_kart_hook_retrieve_begin(void* db, std::int16_t detail, std::int32_t* centre, std::int32_t* range,
                                 std::uint32_t mask) {
  KartOpenMap& m = *open_map(db);
  m.centre[0] = centre[0], m.centre[1] = centre[1];
  m.half[0] = range[0], m.half[1] = range[1];
  // Groups of mask bits widen into class bits: either bit of 0x06 selects all four classes of
  // 0x01E. A mask of 0x03 therefore gives 0x01F, and bits outside the three groups add nothing.
  std::uint32_t classes = 0;
  if ((mask & 0x01) != 0) classes |= 0x001;
  if ((mask & 0x06) != 0) classes |= 0x01E;
  if ((mask & 0x60) != 0) classes |= 0x7E0;
  static constexpr std::int16_t kParts[] = {1, 22, 256, 512};
  // The order fixes the indexes used with item(): kind 1 is read at index 0, 2 at 1, 4 at 2 and 5,
  // the attribute reference, at 3.
  static constexpr std::int16_t kItems[] = {1, 2, 4, 5, 6};
  const MrPoint c{m.centre[0], m.centre[1]}, half{m.half[0], m.half[1]};
  MapDatabaseHandle* r = mrRetrieveBegin(m.db, 1, 1, classes, detail, &c, &half, kParts, kItems);
  if (r == nullptr) return 1;
  if (mrStatus(r) != kMrOk) {
    // Ended at once, or the database would stay bound and never close.
    if (r != m.db) {
      mrClearStatus(r);
      mrRetrieveEnd(r);
    }
    return 1;
  }
  // The map's retrieval state is set only after success, so a failed begin leaves the previous
  // fields in place apart from centre and half.
  m.retrieval = r;
  m.detail = detail;
  m.mask = mask;
  m.in_feature = 0;
  return 0;
}

// Delivers the next piece of a feature. Capacity counts points, each taking two 32-bit values in
// the buffer. The result is 1 on failure; both the end of the data and a user break return 0 with
// the counters zeroed.
int map_kart_hook_feature_part(void* db, MapFeature* f, std::int16_t capacity, std::int32_t* points) {
  KartOpenMap& m = *open_map(db);
  const auto no_more = [&] {
    f->parts = f->part = f->part_points = f->points_done = f->points_now = 0;
    return 0;
  };
  if (app_break_flag() != 0) return no_more();
  if (m.retrieval == nullptr || capacity <= 0) return 1;
  std::span<MrPoint> room(reinterpret_cast<MrPoint*>(points), static_cast<std::size_t>(capacity));
  // Zero packets can mean an error or the end of the data; only the status tells them apart.
  if (mrFeaturePacket(m.retrieval, capacity, room, &m.info, m.items) == 0) {
    if (mrStatus(m.retrieval) != kMrOk) return 1;
    return no_more();
  }
  // The reference is stored once, with the first piece. Later pieces leave f->attributes alone, so
  // the caller must pass the same MapFeature until the feature ends. With a full display list it
  // stays null.
  if (m.in_feature == 0) {
    m.in_feature = 1;
    f->attributes = nullptr;
    if (mdDisplayListFull(m.handle) == 0) {
      FeatureId* stored = store_reference(m, item<FeatureId>(m, 3));
      if (stored == nullptr) return 1;
      f->attributes = stored;
    }
  }
  // Tested on the counts before they are narrowed to 16 bits. In the last part, 200 points done of
  // 300 keeps the feature open, and 300 closes it so that the next piece stores a new reference.
  if (m.info.part == m.info.parts && m.info.points_done >= m.info.part_points) m.in_feature = 0;
  f->id[0] = 0;
  f->id[1] = item<std::int32_t>(m, 0);
  f->kind = m.info.kind == 4 ? 2 : m.info.kind == 2 ? 1 : 0;
  f->parts = m.info.parts;
  f->part = m.info.part;
  f->part_points = fld_sat16(m.info.part_points);
  f->points_done = fld_sat16(m.info.points_done);
  f->points_now = fld_sat16(m.info.points_now);
  f->cls = item<std::int16_t>(m, 1);
  f->type = item<std::uint8_t>(m, 2);
  return 0;
}

int map_kart_hook_next_feature(void* db) {
  KartOpenMap& m = *open_map(db);
  mrNextFeature(m.retrieval);
  // The rest of the feature is passed over: the next piece starts a feature of its own.
  m.in_feature = 0;
  return 0;
}

// With the pointer cleared, a later request for a feature part returns 1 instead of using an ended
// retrieval.
int map_kart_hook_retrieve_end(void* db) {
  KartOpenMap& m = *open_map(db);
  mrRetrieveEnd(m.retrieval);
  m.retrieval = nullptr;
  m.in_feature = 0;
  return 0;
}

// Size includes the terminator: 20 allows 19 characters, and 1 gives an empty string. Text is
// emptied before the lookup, so every later way out leaves it terminated.
int map_kart_hook_get_attribute(void* db, void* reference, void*, std::int16_t*, std::int16_t size, char* text) {
  KartOpenMap& m = *open_map(db);
  if (text == nullptr || size <= 0) return 0;
  text[0] = '\0';
  if (reference == nullptr) return 0;
  char name[256] = {};
  AttributeResult result{sizeof name, name, 0, 0};
  static constexpr std::int16_t kText[] = {8};
  std::int32_t position = 0;
  if (mrFeatureAttrib(m.db, static_cast<const FeatureId*>(reference), kText, &position, 1, {&result, 1}) > 0 &&
      result.kind == 8) {
    const std::size_t n = strnlen(name, std::min<std::size_t>(sizeof name, static_cast<std::size_t>(size - 1)));
    std::memcpy(text, name, n);
    text[n] = '\0';
  }
  // A name that cannot be read is no error of the drawing: the label is left out.
  mrClearStatus(m.db);
  return 0;
}

// ---- Drawing ---------------------------------------------------------------------------------

int map_kart_hook_draw_begin(void* user) {
  KartDrawContext& c = *context(user);
  // The Kart map lies on the map background the user chose, as the own maps do; the colour
  // record's dialog attributes are text attributes, no palette colours.
  c.colour = map_state().colors.background;
  gk_set_color(c.colour);
  gk_fill_bar(screen_x(c.x0), screen_y(c.y0), screen_x(c.x1), screen_y(c.y1));
  gk_op49(1);
  return 0;
}

int map_kart_hook_draw_end(void*) { return 0; }
int map_kart_hook_feature_end(void*, MapFeature*) { return 0; }

// Drawing a shield leaves its outline colour current, so the context's colour is set again here.
int map_kart_hook_feature_begin(void* user, MapFeature*) {
  gk_set_color(context(user)->colour);
  return 0;
}

int map_kart_hook_move_to(void*, std::int32_t x, std::int32_t y) {
  gk_move_to(screen_x(x), screen_y(y));
  return 0;
}

// The style is taken from the context for every segment, so a change there applies from the next
// line on.
int map_kart_hook_line_to(void* user, std::int32_t x, std::int32_t y) {
  gk_line_style(context(user)->line_style);
  gk_line_to(screen_x(x), screen_y(y));
  return 0;
}

// Draws a diagonal cross reaching two pixels each way. At (100, 200) the first stroke runs from
// screen (98, 282) to (102, 278). Style 1 is also stored in the context, otherwise the next
// line_to would bring the old style back.
int map_kart_hook_draw_point(void* user, std::int32_t x, std::int32_t y) {
  context(user)->line_style = 1;
  gk_line_style(1);
  gk_move_to(screen_x(x - 2), screen_y(y - 2));
  gk_line_to(screen_x(x + 2), screen_y(y + 2));
  gk_move_to(screen_x(x - 2), screen_y(y + 2));
  gk_line_to(screen_x(x + 2), screen_y(y - 2));
  return 0;
}

// Joins the points of all boundaries into one polygon: counts of 4 and 3 give seven points and an
// eighth that closes it. Points past the capacity are dropped. The static buffers are shared
// between calls, so the hook must not run concurrently.
int map_kart_hook_draw_area(void* user, std::int16_t boundaries, std::int16_t* counts, std::int32_t* points) {
  static gk_word xs[kAreaPoints + 1], ys[kAreaPoints + 1];
  int n = 0;
  for (int b = 0; b < boundaries; ++b)
    for (int i = 0; i < counts[b] && n < kAreaPoints; ++i, ++n) {
      xs[n] = screen_x(points[2 * n]);
      ys[n] = screen_y(points[2 * n + 1]);
    }
  if (n == 0) return 0;
  xs[n] = xs[0], ys[n] = ys[0];
  gk_move_to(xs[0], ys[0]);
  gk_fill_polygon(xs, ys, static_cast<gk_word>(n + 1), context(user)->colour);
  return 0;
}

// ---- Shields ---------------------------------------------------------------------------------

int map_kart_shield_size(void*, std::int16_t, std::int32_t* width, std::int32_t* height) {
  if (width != nullptr) *width = 28;
  if (height != nullptr) *height = 22;
  return 0;
}

// On a known code the position moves on by 17 and 11, so (100, 200) comes back as (117, 211). An
// unknown code draws nothing and leaves it unchanged.
int map_kart_draw_shield(void*, std::int32_t* x, std::int32_t* y, std::int16_t code) {
  if (x == nullptr || y == nullptr) return 0;
  switch (code) {
    case 129:
      shield_polygon(*x, *y, kInterstateTop, 4);
      shield_polygon(*x, *y, kInterstateBody, 1);
      break;
    case 130: shield_polygon(*x, *y, kUsHighway, 8); break;
    case 131: shield_polygon(*x, *y, kStateHighway, 4); break;
    default: return 0;
  }
  *x += 17;
  *y += 11;
  return 0;
}
