/*
 * Checks the zone-code rule, the point-in-polygon count and the copying of orders into TEMPZONE.
 * The geometry tests build polygons as edge lists and need no files. The order tests run on a
 * fixture that shares the global environment state with the code under test: locations are added
 * first, then an order file is opened there, then the polygon call fills totals and TEMPZONE,
 * which is read back from disk. The last test walks the locations while writing to the same
 * environment.
 */
#include "locations/zon_polygon.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "locations/loc_test_util.h"
#include "platform/dos/dos_file.h"

namespace {

using loc_test::put;
using loc_test::text;

// Joins each point to the next, and the last back to the first through the modulo, so n points
// give n edges. Two points therefore give two edges, which is still too few to hold a point.
ZonePolygon closed(const std::vector<std::pair<std::int32_t, std::int32_t>>& points) {
  ZonePolygon p;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto& a = points[i];
    const auto& b = points[(i + 1) % points.size()];
    p.push_back({a.first, a.second, b.first, b.second});
  }
  return p;
}

// The ray runs to the smallest x of the polygon, the same limit zon_locations_inside passes. With
// no edges the box is the empty one, but the edge count is checked before the limit is used.
int inside(const ZonePolygon& p, std::int32_t x, std::int32_t y) {
  return zon_point_in_polygon(p, x, y, zon_polygon_box(p).x_min);
}

TEST(ZoneCode, ValidWhenPrintableAndNotStartingBlank) {
  // The literal with byte 1 is split in two because the B after it would otherwise be read as
  // another hex digit of the escape.
  const struct {
    const char* code;
    int want;
  } cases[] = {{"A  ", 1}, {"1-2", 1}, {"Z 9", 1}, {" AB", 0}, {"\xff\xff\xff", 0},
               {"A\x01" "B", 0}, {"AB\x7f", 0}, {"A\xff ", 0}};
  for (const auto& c : cases) EXPECT_EQ(zon_valid_code(c.code), c.want) << c.code;
  const char zeros[3] = {0, 0, 0};
  EXPECT_EQ(zon_valid_code(zeros), 0);
}

TEST(PointInPolygon, CrossingsWithVerticesOnTheRayCountedOnce) {
  const ZonePolygon square = closed({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  const ZonePolygon diamond = closed({{50, 0}, {100, 50}, {50, 100}, {0, 50}});
  // A notch whose lowest point lies on the ray, and a tent whose top does.
  const ZonePolygon notch = closed({{0, 0}, {100, 0}, {100, 100}, {50, 40}, {0, 100}});
  // At (80, 60) the ray meets both slopes at their shared upper end, x = 50, and then the left
  // side at x = 0: three crossings, so inside. A peak adds two and leaves the parity alone, while
  // the notch's low point adds none.
  const ZonePolygon tent = closed({{0, 0}, {50, 60}, {100, 0}, {100, 100}, {0, 100}});
  const struct {
    const ZonePolygon* p;
    std::int32_t x, y;
    int want;
  } cases[] = {
      {&square, 50, 50, 1},   {&square, 150, 50, 0},  {&square, 50, 150, 0},
      // The ray passes through the diamond's far vertex, shared by a rising and a falling edge.
      {&diamond, 25, 50, 1},  {&diamond, 60, 50, 1},  {&diamond, 99, 50, 1},
      // A vertex straight below or above the point.
      {&diamond, 50, 10, 1},  {&diamond, 50, 95, 1},  {&diamond, 10, 10, 0},
      {&notch, 80, 40, 1},    {&notch, 20, 40, 1},    {&notch, 50, 60, 0},  {&notch, 50, 20, 1},
      {&tent, 80, 60, 1},     {&tent, 50, 30, 0},     {&tent, 50, 61, 1},
      // Points on the boundary: the edges toward the ray's end and the upper edges hold them.
      {&square, 0, 50, 1},    {&square, 50, 100, 1},  {&square, 100, 50, 0}, {&square, 50, 0, 0},
      {&square, 0, 100, 1},   {&square, 0, 0, 0},     {&square, 100, 100, 0}, {&square, 100, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(inside(*c.p, c.x, c.y), c.want) << c.x << "," << c.y;
}

// For x = 100 the west square counts the shared edge and its own left side, two crossings and so
// outside. The east square's ray has no length and counts only the shared edge, so the point is
// inside there.
TEST(PointInPolygon, APointOnASharedEdgeBelongsToOneOfTheTwo) {
  const ZonePolygon west = closed({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  const ZonePolygon east = closed({{100, 0}, {200, 0}, {200, 100}, {100, 100}});
  for (std::int32_t y : {1, 30, 50, 99}) EXPECT_EQ(inside(west, 100, y) + inside(east, 100, y), 1) << y;
}

TEST(PointInPolygon, DegenerateAndRealWorldPolygons) {
  // Fewer than three edges, or no area at all, hold nothing.
  EXPECT_EQ(inside({}, 0, 0), 0);
  EXPECT_EQ(inside({{0, 0, 100, 100}}, 50, 50), 0);
  EXPECT_EQ(inside(closed({{0, 0}, {100, 0}}), 50, 0), 0);
  // The closing edge runs back over the other two, so a point on the line is crossed twice, or not
  // at all at y = 0, the lower end.
  const ZonePolygon line = closed({{0, 0}, {0, 50}, {0, 100}});
  for (std::int32_t y : {0, 25, 50, 75, 100}) EXPECT_EQ(inside(line, 0, y), 0) << y;
  // Every edge is horizontal, with its lower and upper y equal, so the lower-end rule skips them
  // all.
  const ZonePolygon flat = closed({{0, 5}, {50, 5}, {100, 5}});
  for (std::int32_t x : {0, 25, 50, 100}) EXPECT_EQ(inside(flat, x, 5), 0) << x;
  // A zone a few kilometres wide at real coordinates, one unit either side of its far edge.
  const std::int32_t x0 = 1234000, y0 = 415000;
  const ZonePolygon zone = closed({{x0, y0}, {x0 + 800, y0}, {x0 + 800, y0 + 600}, {x0, y0 + 600}});
  EXPECT_EQ(inside(zone, x0 + 799, y0 + 300), 1);
  EXPECT_EQ(inside(zone, x0 + 801, y0 + 300), 0);
  EXPECT_EQ(inside(zone, x0 + 400, y0 + 599), 1);
  EXPECT_EQ(inside(zone, x0 + 400, y0 + 601), 0);
}

// Sets up the environment fields that zon_open_tempzone and zon_orders_in_polygon read: the order
// directory, the order file and its name.
class ZoneOrders : public loc_test::Env {
 protected:
  void SetUp() override {
    loc_test::Env::SetUp();
    std::strcpy(env_state().order_dir, "C:\\");
  }
  void TearDown() override {
    // The environment state is global, so the handle is closed and cleared here, before the base
    // class takes its part down.
    if (env_state().order_file != nullptr) kf_close(env_state().order_file);
    env_state().order_file = nullptr;
    loc_test::Env::TearDown();
  }
  // The name is stored as well as the handle, because zon_open_tempzone compares the path made
  // from it with TEMPZONE's own. A failed assertion leaves only this helper; the calling test goes
  // on.
  void open_orders(const std::vector<loc_test::Order>& orders, const std::string& name = "WEEK",
                   int mode = kKfNormal) {
    loc_test::write_orders("C:\\" + name + ".ORD", orders);
    env_state().order_file = kf_open("C:\\" + name + ".ORD", mode);
    ASSERT_NE(env_state().order_file, nullptr);
    put(env_state().order_name, 8, name);
  }
  // The IDs and frequencies in TEMPZONE, in key order.
  std::vector<std::pair<std::string, int>> tempzone() const {
    std::vector<std::pair<std::string, int>> out;
    // A TEMPZONE that does not open gives an empty list, so the callers' comparisons of its
    // contents fail instead of the read.
    KeyedFile* f = kf_open("C:\\TEMPZONE.ORD", kKfReadOnly);
    if (f == nullptr) return out;
    OrderRecord o;
    std::memset(&o, 0, sizeof o);
    for (std::int16_t got = rec_access('o', 'r', f, &o, 0, 0); got > 0; got = rec_access('o', 'n', f, &o, 0, 0))
      out.emplace_back(text(o.id, 10), o.frequency);
    kf_close(f);
    return out;
  }
  const ZonePolygon square_ = closed({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
};

TEST_F(ZoneOrders, OrdersInsideAreCopiedOncePerDayAndAddedUp) {
  add_location("IN1", 100, 100);
  add_location("IN2", 900, 500);
  add_location("OUT", 1500, 500);
  open_orders({{"O1", "IN1", 20000, 40000, 20000, 1},
               {"O2", "IN2", 30000, 40000, 20000, 2},
               {"O3", "OUT", 99999, 1, 1, 1},
               {"O4", "NOWHERE", 99999, 1, 1, 1}});
  ZoneOrderTotals t;
  EXPECT_EQ(zon_orders_in_polygon(square_, t), 0);
  EXPECT_EQ(t.weight, 80000);
  // The weight is 20000 + 2 x 30000 = 80000, and 80000 / 38000 + 1 = 3 in whole numbers.
  EXPECT_EQ(t.loads, 3);
  EXPECT_EQ(t.average_weight, 26666);
  // Volume and pallets times copies are kept in 16 bits: 40000 x 2 and 20000 x 2 wrap.
  EXPECT_EQ(t.volume, 40000 + std::uint16_t(80000));
  // 2 x 20000 = 40000 does not fit signed 16 bits and becomes 40000 - 65536 = -25536, so the sum
  // is -5536.
  EXPECT_EQ(t.pallets, 20000 + std::int16_t(-25536));
  EXPECT_EQ(t.load_weight, 38000);
  EXPECT_EQ(t.load_volume, 1800);
  EXPECT_EQ(t.most_copies, 2);
  EXPECT_EQ(t.average_volume, t.volume / 3);
  const std::vector<std::pair<std::string, int>> want = {
      {"O1        ", 1}, {"O2-1      ", 1}, {"O2-2      ", 1}};
  EXPECT_EQ(tempzone(), want);
  // The order file keeps its orders as they were.
  OrderRecord o;
  std::memset(&o, ' ', sizeof o);
  put(o.id, 10, "O2");
  ASSERT_GT(rec_access('o', 'r', env_state().order_file, &o, 10, 10), 0);
  EXPECT_EQ(o.frequency, 2);
}

// The volume of 10 lets the rows without a positive weight reach the load calculation at all.
// There -500000 / 38000 + 1 = -12 is raised to 1, and 2000000000 gives 52632, cut to 32767.
// Exactly 38000 already makes two loads.
TEST_F(ZoneOrders, LoadsStayOneOrMoreAndWithinTheirWidth) {
  add_location("IN1", 100, 100);
  const struct {
    std::int32_t weight;
    std::uint16_t volume;
    std::int16_t loads;
  } cases[] = {{-38000, 10, 1}, {-500000, 10, 1}, {0, 10, 1}, {2000000000, 0, 32767}, {37999, 0, 1}, {38000, 0, 2}};
  for (const auto& c : cases) {
    // Each row needs an order file of its own, so the previous one is closed before it is deleted
    // and written anew.
    if (env_state().order_file != nullptr) kf_close(env_state().order_file);
    env_state().order_file = nullptr;
    dos::delete_file("C:\\WEEK.ORD");
    open_orders({{"O1", "IN1", c.weight, c.volume, 0, 1}});
    ZoneOrderTotals t;
    zon_orders_in_polygon(square_, t);
    EXPECT_EQ(t.loads, c.loads) << c.weight;
    EXPECT_EQ(t.average_weight, t.weight / c.loads) << c.weight;
  }
}

TEST_F(ZoneOrders, SplitIdsByCopies) {
  KeyedFile* temp = zon_open_tempzone();
  ASSERT_NE(temp, nullptr);
  const auto order = [](const std::string& id, std::int16_t frequency) {
    OrderRecord o;
    std::memset(&o, ' ', sizeof o);
    put(o.id, 10, id);
    o.frequency = frequency;
    return o;
  };
  // A frequency of 1 or less gives one copy with its ID unchanged. LONGID78XY keeps its first
  // eight characters, leaving room for "-1", and TWELVE is short enough to stay whole before
  // "-10".
  for (const auto& [id, f] : std::vector<std::pair<std::string, std::int16_t>>{
           {"ABC", 3}, {"ONE", 1}, {"ZERO", 0}, {"NEG", -4}, {"LONGID78XY", 2}, {"TWELVE", 12}})
    EXPECT_EQ(zon_split_order(temp, order(id, f)), 0) << id;
  kf_close(temp);
  std::set<std::string> ids;
  for (const auto& [id, f] : tempzone()) {
    EXPECT_EQ(f, 1) << id;
    ids.insert(id);
  }
  for (const char* id : {"ABC-1     ", "ABC-2     ", "ABC-3     ", "ONE       ", "ZERO      ", "NEG       ",
                         "LONGID78-1", "LONGID78-2", "TWELVE-9  ", "TWELVE-10 ", "TWELVE-12 "})
    EXPECT_EQ(ids.count(id), 1u) << id;
  // ABC gives 3, the three single orders 3, LONGID78XY 2 and TWELVE 12; a set of 20 shows that no
  // two copies share an ID.
  EXPECT_EQ(ids.size(), 3u + 3u + 2u + 12u);
  EXPECT_EQ(zon_split_order(nullptr, order("X", 1)), kRecWriteFailed);
}

TEST_F(ZoneOrders, ACopyNeverReplacesAnOrderOfTheSameIdAndCopiesAreCapped) {
  KeyedFile* temp = zon_open_tempzone();
  ASSERT_NE(temp, nullptr);
  const auto order = [](const std::string& id, std::int16_t frequency, std::int32_t weight) {
    OrderRecord o;
    std::memset(&o, ' ', sizeof o);
    put(o.id, 10, id);
    o.frequency = frequency;
    o.weight = weight;
    return o;
  };
  EXPECT_EQ(zon_split_order(temp, order("ABCDEFGH1", 2, 1)), 0);
  // Both IDs shorten to ABCDEFGH, so the first copy would be ABCDEFGH-1 again; the lookup finds it
  // and nothing is written for this order.
  EXPECT_EQ(zon_split_order(temp, order("ABCDEFGH2", 2, 2)), kZonCopyKeyTaken);
  bool capped = false;
  RecHeldBatch batch(temp);
  EXPECT_EQ(zon_split_order(temp, order("BIG", 300, 3), &batch, &capped), 0);
  // The held writes are committed while the file is still open, in the order zon_orders_in_polygon
  // follows.
  EXPECT_TRUE(batch.commit());
  EXPECT_TRUE(capped);
  kf_close(temp);
  int big = 0;
  for (const auto& [id, f] : tempzone()) {
    if (id.rfind("BIG-", 0) == 0) ++big;
  }
  EXPECT_EQ(big, kZonMaxCopies);
}

TEST_F(ZoneOrders, TempzoneIsMadeAfreshAndNeverOverTheOrderFile) {
  add_location("IN1", 100, 100);
  // A TEMPZONE left by an earlier polygon is emptied; a damaged one is replaced.
  loc_test::write_orders("C:\\TEMPZONE.ORD", {{"OLD", "IN1", 1, 0, 0, 1}});
  open_orders({{"O1", "IN1", 5, 0, 0, 1}});
  ZoneOrderTotals t;
  EXPECT_EQ(zon_orders_in_polygon(square_, t), 0);
  EXPECT_EQ(tempzone().size(), 1u);
  EXPECT_EQ(tempzone()[0].first, "O1        ");
  {
    std::ofstream junk(dir_.path() + "/TEMPZONE.ORD", std::ios::binary | std::ios::trunc);
    junk << "not a keyed file at all";
  }
  // The junk fails to open as a keyed file, though not because it is open for writing elsewhere,
  // so it is deleted and made again.
  EXPECT_EQ(zon_orders_in_polygon(square_, t), 0);
  EXPECT_EQ(tempzone().size(), 1u);
  // With TEMPZONE itself as the order file, even one open only for reading, nothing is deleted;
  // the totals are still counted.
  kf_close(env_state().order_file);
  env_state().order_file = nullptr;
  dos::delete_file("C:\\TEMPZONE.ORD");
  open_orders({{"T1", "IN1", 7, 0, 0, 1}}, "TEMPZONE", kKfReadOnly);
  // The paths are compared before anything is deleted, so the null comes back with the order file
  // untouched.
  EXPECT_EQ(zon_open_tempzone(), nullptr);
  // Without a TEMPZONE no copy is attempted, so the status stays 0 while the weight is still
  // summed.
  EXPECT_EQ(zon_orders_in_polygon(square_, t), 0);
  EXPECT_EQ(t.weight, 7);
  EXPECT_EQ(tempzone().size(), 1u);
  EXPECT_EQ(tempzone()[0].first, "T1        ");
}

TEST_F(ZoneOrders, WalkGoesOnAfterWritesAndSkipsOutsideTheBox) {
  // Numbers from 10 to 34 all have two digits, so the key order of the IDs is also the order of i.
  for (int i = 0; i < 25; ++i) add_location("L" + std::to_string(10 + i), 10 + 40 * i, 500);
  std::vector<std::string> seen;
  zon_locations_inside(env(), square_, [&](const LocationIndexRecord& idx) {
    seen.push_back(text(idx.id, 8));
    // A write between the steps moves the cursor of the one handle the walk uses.
    LocationRecord r = read(text(idx.id, 8));
    put(r.city, 16, "VISITED");
    // After each call the walk reads again from the key it saved, so this write neither repeats
    // nor skips a location.
    write(r);
  });
  // x = 10 + 40 i lies inside for i = 0..24 up to 970; all of them, once each, in key order.
  ASSERT_EQ(seen.size(), 25u);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(seen[std::size_t(i)], loc_test::id8("L" + std::to_string(10 + i)));
}

}  // namespace
