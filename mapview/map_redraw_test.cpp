#include "mapview/map_redraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "geocode/street_record.h"
#include "mapview/binding/gk_binding.h"
#include "mapview/kvl_files.h"
#include "mapview/map_draw.h"
#include "mapview/map_edit.h"
#include "mapview/map_graphics.h"
#include "mapview/map_highlight.h"
#include "mapview/map_icons.h"
#include "mapview/map_markers.h"
#include "mapview/map_state.h"
#include "mapview/map_test_util.h"
#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_process.h"
#include "platform/dos/dos_test_util.h"
#include "platform/gk/gk.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/map_label_list.h"
#include "records/node_record.h"
#include "records/rec_access.h"
#include "shell/msg_library.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put24(Bytes& b, std::int32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 16));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}

// A polyline as a writer of the files would code it the plain way: a name record with the
// name, a classification and an absolute jump to the first point, then one segment record per
// point with an absolute end point.
struct Line {
  std::string name;
  std::vector<std::pair<std::int32_t, std::int32_t>> points;  // lat, lon
  char feature = ' ';
};
Bytes encode(const std::vector<Line>& lines) {
  Bytes b;
  for (const Line& l : lines) {
    b.push_back(kLeadName | 8 | 4 | 3);
    b.push_back(static_cast<std::uint8_t>(l.name.size()));
    b.insert(b.end(), l.name.begin(), l.name.end());
    for (int c : {0, 0, static_cast<int>(static_cast<unsigned char>(l.feature)), 0, 0}) b.push_back(static_cast<std::uint8_t>(c));
    put24(b, l.points[0].first);
    put24(b, l.points[0].second);
    if (l.points.size() == 1) b.push_back(kLeadSegment | 4);  // a point: a segment of no length
    for (std::size_t i = 1; i < l.points.size(); ++i) {
      b.push_back(kLeadSegment | 4 | 3);
      put24(b, l.points[i].first);
      put24(b, l.points[i].second);
    }
  }
  b.push_back(0);
  return b;
}

std::string cell_key(char kind, std::int32_t lat, std::int32_t lon) {
  char k[kCellKeyLength];
  map_cell_key_of(kind, lat, lon, k);
  return std::string(k, sizeof k);
}

// A road's 20-character name, blank-padded.
struct RoadName {
  char n[20];
  explicit RoadName(const std::string& s) {
    std::memset(n, ' ', sizeof n);
    std::memcpy(n, s.data(), std::min(s.size(), sizeof n));
  }
  operator const char*() const { return n; }
};

// The view the tests draw: about 0.06 degree square around (42.50 N, 1.50 E).
constexpr ViewExtent kView{-15300, -14700, 424800, 425200};

struct MapRedrawTest : ::testing::Test {
  dos::testing::TempDir dir;
  std::vector<std::string> files_written;

  void SetUp() override {
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', dir.path()));
    ASSERT_TRUE(dos::set_drive('D', KV_PROGDATA_DIR));
    ::setenv("KVDESK_PATH", "C:\\NOWHERE", 1);
    env_state() = EnvState{};
    env_grenv_defaults(env_state().grenv);
    map_state() = MapState{};
    dos::clear_break();
    display::open(display::Backend::Headless);
    dir.write("AHDPLML.KRN", std::string("\x41\x48\x36\x01\0\0\x01\x88\0\0\0\0\0\0", 14));
    gk_binding_reset();
    gk::terminate();
    ASSERT_EQ(gk_load_kernel("C:\\AHDPLML.KRN"), 0);
    const gk_word mode = 3;
    gk_set_mode(mode);
    map_set_palette('l');
    msg_library_open_close("D:\\KVDEF.LIB");
    MapState& m = map_state();
    m.view = kView;
    rec_refresh_map_params(m.view);
    map_label_list('i', 0, nullptr, nullptr);
  }
  void TearDown() override {
    maptest::save_frame();
    map_close_map_files();
    msg_library_open_close("");
    map_state() = MapState{};
    env_state() = EnvState{};
    gk_binding_reset();
    display::close();
    ::unsetenv("KVDESK_PATH");
    dos::clear_break();
  }
  // A map file of cell records, one record per key.
  void write_map(const char* name, const std::vector<std::pair<std::string, Bytes>>& records) {
    const std::string path = std::string("C:\\") + name;
    ASSERT_EQ(kf_create(path, 4096, 10), 0);
    KeyedFile* f = kf_open(path, kKfNormal);
    ASSERT_NE(f, nullptr);
    int seq = 0;
    for (const auto& [key, stream] : records) {
      Bytes rec(key.begin(), key.end());
      if (key.size() == kCellKeyLength) {
        rec.push_back(0);
        rec.push_back(static_cast<std::uint8_t>(seq++));
      }
      rec.insert(rec.end(), stream.begin(), stream.end());
      ASSERT_EQ(kf_write(f, rec.data(), static_cast<int>(key.size() == kCellKeyLength ? kCellRecordKeyLength : key.size()),
                         static_cast<int>(rec.size())), 0);
    }
    ASSERT_EQ(kf_close(f), 0);
  }
  // Opens AD.KVL into slot 0 and KVBND.LIB.
  void open_maps() {
    std::string codes(kMapSetupCodes, ' ');
    codes.replace(0, 2, "AD");
    map_open_kvl_files(codes.data(), map_state().kvl.slots, 'o');
    map_state().kvl.boundary = map_open_library(kBoundaryFileName);
  }
  static int count(std::uint8_t colour, int y0 = 0, int y1 = display::kHeight - 1, int x0 = 0,
                   int x1 = display::kWidth - 1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += display::pixel(x, y) == colour;
    return n;
  }
  // The streets MAIN (west to east) and OAK (north to south across it at -15080), all in one
  // 3-minute cell, drawn; the scale factors and the screen point just west of the corner.
  void draw_corner(std::int32_t& fx, std::int32_t& fy, std::int16_t& sx, std::int16_t& sy) {
    MapState& m = map_state();
    const std::vector<Line> lines = {{"MAIN", {{425100, -15200}, {425100, -15150}, {425100, -15000}}},
                                     {"OAK", {{425140, -15080}, {425060, -15080}}}};
    write_map("AD.KVL", {{cell_key(kCellStreet, 425100, -15100), encode(lines)}});
    open_maps();
    only({kLyStreets});
    map_redraw(1, 1, 1, 1);
    map_scale_factors(m.device_w, m.device_h, m.view, fx, fy);
    map_world_to_screen(fx, fy, m.device_w, m.device_h, m.view, -15083, 425100, sx, sy);
  }
  static void only(std::initializer_list<Layer> layers) {
    LayerFlags& f = map_state().layers;
    f = LayerFlags{};
    for (Layer l : layers) f[l] = 1;
  }
};

// ---- Lines and zones ------------------------------------------------------------------------

TEST(MapClipTest, FarEndsKeepTheirDirection) {
  std::int16_t x1, y1, x2, y2;
  // (320, 240) to (100000, 240): along the row, never bent back toward the origin.
  ASSERT_TRUE(map_clip_segment({320, 240}, {100000, 240}, 640, 480, x1, y1, x2, y2));
  EXPECT_EQ(x1, 320);
  EXPECT_EQ(y1, 240);
  EXPECT_EQ(x2, 640 + kMapClipFrame);
  EXPECT_EQ(y2, 240);
  ASSERT_TRUE(map_clip_segment({-3000000000LL, -3000000000LL}, {3000000000LL, 3000000000LL}, 640, 480, x1, y1, x2, y2));
  EXPECT_EQ(x1, y1);  // the diagonal stays a diagonal
  EXPECT_EQ(x2, y2);
  EXPECT_FALSE(map_clip_segment({-100000, -100000}, {-90000, 100000}, 640, 480, x1, y1, x2, y2));
  ASSERT_TRUE(map_clip_segment({5, 6}, {7, 8}, 640, 480, x1, y1, x2, y2));
  EXPECT_EQ(x2, 7);
}

TEST(MapLabelZonesTest, CentresAndZonesOfMidpoints) {
  LabelZones z;
  map_label_zones_set(z, 640, 480);
  EXPECT_EQ(z.zone_w, 160);
  EXPECT_EQ(z.zone_h, 160);
  EXPECT_EQ(z.cx[0], 80);
  EXPECT_EQ(z.cy[11], 400);
  EXPECT_EQ(z.cx[7], 560);
  EXPECT_EQ(map_label_zone_of(0, 40, 10, 50, 160, 160, 640, 480), 0);
  EXPECT_EQ(map_label_zone_of(630, 450, 638, 460, 160, 160, 640, 480), 11);
  // Only midpoints inside the map band, rows 32 to 463, are in a zone.
  EXPECT_EQ(map_label_zone_of(0, 0, 10, 10, 160, 160, 640, 480), -1);
  EXPECT_EQ(map_label_zone_of(100, 31, 100, 31, 160, 160, 640, 480), -1);
  EXPECT_EQ(map_label_zone_of(100, 30, 100, 34, 160, 160, 640, 480), 0);
  EXPECT_EQ(map_label_zone_of(630, 463, 630, 463, 160, 160, 640, 480), 11);
  EXPECT_EQ(map_label_zone_of(630, 464, 630, 464, 160, 160, 640, 480), -1);
  EXPECT_EQ(map_label_zone_of(640, 100, 640, 100, 160, 160, 640, 480), -1);  // x = width: no zone
  EXPECT_EQ(map_label_zone_of(100, 480, 100, 480, 160, 160, 640, 480), -1);
  EXPECT_EQ(map_label_zone_of(-2, 40, 2, 40, 160, 160, 640, 480), 0);       // the midpoint decides
  EXPECT_EQ(map_label_zone_of(-6, 40, 2, 40, 160, 160, 640, 480), -1);
  EXPECT_EQ(map_label_zone_distance(z, 5, 200, 200, 280, 260), 10);
}

// ---- Symbols, markers, overlay, trace -------------------------------------------------------

TEST_F(MapRedrawTest, SymbolsComeFromTheLibraryWithTheirMasks) {
  char key[kIconKeyLength];
  map_icon_key("city", 'v', 2, key);
  EXPECT_EQ(std::string(key, sizeof key), "iconv2city    ");
  IconPtr city;
  ASSERT_EQ(map_icon_load(msg_state().library, "city", 4, city), 1);
  ASSERT_FALSE(city->mask.empty());
  std::int16_t h = 0, w = 0;
  map_icon_size(city.get(), h, w);
  EXPECT_EQ(h, 11);
  EXPECT_EQ(w, 11);
  IconPtr none;
  EXPECT_EQ(map_icon_load(msg_state().library, "nosuch", 4, none), 0);
  EXPECT_EQ(none, nullptr);
  map_icon_size(nullptr, h, w);
  EXPECT_EQ(w, kIconFallbackSize);

  // Drawn centred through the mask: the transparent corners keep the background.
  gk_set_color(9);
  gk_clear();
  map_draw_icon(city.get(), 100, 100);
  EXPECT_EQ(display::pixel(95, 95), 9);   // a corner of the disc's box
  EXPECT_EQ(display::pixel(100, 100), 15);
  EXPECT_EQ(display::pixel(95, 100), 0);  // its ring
  // A missing symbol draws a marker where it would be.
  gk_set_color(4);
  map_draw_icon(nullptr, 200, 200);
  EXPECT_EQ(display::pixel(200, 200), 4);
}

TEST_F(MapRedrawTest, SymbolRecordsAreCheckedAgainstTheirLength) {
  IconPicture p{"odd", 3, {"000000000", "0.......0", "000000000"}, 1};
  const Bytes full = map_icon_record(p, 'v');
  const std::size_t n = full[kIconKeyLength] | full[kIconKeyLength + 1] << 8;
  ASSERT_EQ(full.size(), 2 * n + kIconHeader);
  const std::string path = "C:\\LIB.LIB";
  ASSERT_EQ(kf_create(path, 1024, 10), 0);
  KeyedFile* f = kf_open(path, kKfNormal);
  ASSERT_NE(f, nullptr);
  struct Case {
    const char* name;
    Bytes record;
    bool loads, mask;
  };
  Bytes cut = full, longer = full, no_room = full, lying = full;
  cut.pop_back();
  longer.push_back(0);
  no_room.resize(kIconHeader + n - 1);
  lying[kIconHeader] = 200;  // the picture claims more width than its bytes hold
  const Case cases[] = {{"full", full, true, true},     {"cut", cut, true, false},
                        {"longer", longer, true, false}, {"noroom", no_room, false, false},
                        {"lying", lying, false, false}};
  for (const Case& c : cases) {
    Bytes r = c.record;
    std::memset(r.data() + 6, ' ', 8);
    std::memcpy(r.data() + 6, c.name, std::strlen(c.name));
    ASSERT_EQ(kf_write(f, r.data(), kIconKeyLength, static_cast<int>(r.size())), 0);
  }
  for (const Case& c : cases) {
    IconPtr icon;
    EXPECT_EQ(map_icon_load(f, c.name, 3, icon), c.loads ? 1 : 0) << c.name;
    if (icon) {
      EXPECT_EQ(!icon->mask.empty(), c.mask) << c.name;
    }
  }
  // An odd width drawn at x = 100 starts at 96.
  IconPtr odd;
  ASSERT_EQ(map_icon_load(f, "full", 3, odd), 1);
  gk_set_color(7);
  gk_clear();
  map_draw_icon(odd.get(), 100, 100);
  EXPECT_EQ(display::pixel(95, 99), 7);
  EXPECT_EQ(display::pixel(96, 99), 0);
  EXPECT_EQ(display::pixel(104, 99), 0);
  EXPECT_EQ(display::pixel(105, 99), 7);
  EXPECT_EQ(display::pixel(100, 100), 7);  // the transparent middle row
  kf_close(f);
}

TEST_F(MapRedrawTest, ReloadingTheSetKeepsItsShields) {
  MapState& m = map_state();
  map_load_symbols(1, m.icons);
  ASSERT_NE(m.icons.shields[0], nullptr);
  ASSERT_NE(m.icons.big_shields[3], nullptr);
  const Icon* shield = m.icons.shields[0].get();
  std::int16_t h = 0, w = 0;
  map_icon_size(m.icons.city.get(), h, w);
  EXPECT_EQ(w, 5);
  map_load_symbols(3, m.icons);
  EXPECT_EQ(m.icons.shields[0].get(), shield);
  map_icon_size(m.icons.city.get(), h, w);
  EXPECT_EQ(w, 9);
  for (const IconPtr* slot : {&m.icons.location, &m.icons.order, &m.icons.jet, &m.icons.major_city, &m.icons.park,
                              &m.icons.plane, &m.icons.school})
    EXPECT_NE(*slot, nullptr);
  // Routed orders take their own drawing.
  grenv::set_word(env_state().grenv, grenv::kDisplayToggle, 0);
  IconPtr rord;
  ASSERT_EQ(map_icon_load(msg_state().library, "rord", 3, rord), 1);
  map_load_symbols(3, m.icons);
  EXPECT_EQ(m.icons.order->image, rord->image);
}

TEST_F(MapRedrawTest, HighlightedLocationIsFilledInsideItsSymbolOnly) {
  MapState& m = map_state();
  map_load_symbols(4, m.icons);
  map_band_viewport();
  gk_set_color(m.colors.background);
  gk_clear();
  // The symbol's middle pixel is where the fill starts; whatever its colour, the fill may not
  // leave the symbol's box.
  map_draw_location_marker(300, 200, true, "CUST1", 41);
  EXPECT_EQ(display::pixel(300, 200), m.colors.pick_highlight);
  EXPECT_EQ(count(m.colors.pick_highlight, 0, 479, 0, 290), 0);
  EXPECT_EQ(count(m.colors.pick_highlight, 0, 189), 0);
  EXPECT_GT(count(1, 190, 210, 306, 360), 0);  // the label right of it in colour 1

  // At a transparent centre (a symbol drawn as a ring) the background around stays.
  IconPicture ring{"loc", 4, {"00000", "0...0", "0...0", "0...0", "00000"}, 1};
  const Bytes r = map_icon_record(ring, 'v');
  const std::string path = "C:\\RING.LIB";
  ASSERT_EQ(kf_create(path, 1024, 10), 0);
  KeyedFile* f = kf_open(path, kKfNormal);
  ASSERT_EQ(kf_write(f, r.data(), kIconKeyLength, static_cast<int>(r.size())), 0);
  ASSERT_EQ(map_icon_load(f, "loc", 4, m.icons.location), 1);
  kf_close(f);
  gk_set_color(m.colors.background);
  gk_clear();
  map_draw_location_marker(300, 200, true, "", 41);
  EXPECT_EQ(count(m.colors.pick_highlight), 9);  // the 3 x 3 inside of the ring only
  // Drawing goes on in the band afterwards.
  gk_set_color(5);
  gk_fill_bar(0, 0, 639, 479);
  EXPECT_EQ(display::pixel(10, 31), 0);
  EXPECT_EQ(display::pixel(10, 32), 5);
}

TEST_F(MapRedrawTest, NodeMarkerAndItsLabel) {
  MapState& m = map_state();
  gk_set_color(m.colors.background);
  gk_clear();
  m.styles.marker_kind = 2;
  map_draw_node_marker(100, 100, false, "N1", 41);
  EXPECT_EQ(display::pixel(98, 98), m.colors.node);
  EXPECT_EQ(display::pixel(97, 97), m.colors.background);
  EXPECT_GT(count(m.colors.node, 90, 110, 106, 130), 0);
  map_draw_node_marker(200, 100, true, "N2", kNoLabel);
  EXPECT_EQ(display::pixel(200, 100), m.colors.pick_highlight);
  EXPECT_EQ(count(m.colors.node, 90, 110, 206, 240), 0);
}

TEST_F(MapRedrawTest, OverlayHoldsTwoHundredEntries) {
  map_overlay_clear();
  for (int i = 0; i < kOverlayMax; ++i) ASSERT_TRUE(map_overlay_append(static_cast<std::int16_t>(i), 100, i == 0 ? kOverlayMove : 0));
  EXPECT_FALSE(map_overlay_append(0, 0, 0));
  EXPECT_EQ(map_state().overlay.count, kOverlayMax);
  gk_set_color(0);
  gk_clear();
  map_overlay_draw();
  EXPECT_EQ(display::pixel(150, 100), map_state().colors.overlay);
  map_overlay_clear();
  EXPECT_EQ(map_state().overlay.count, 0);
}

TEST_F(MapRedrawTest, SavedRectangleSizes) {
  EXPECT_EQ(map_rect_save_size(5, 5, 5, 5), 14u);
  EXPECT_EQ(map_rect_save_size(10, 20, 25, 29), 166u);
  EXPECT_EQ(map_rect_save_size(25, 29, 10, 20), 166u);
  // The whole device, and more than 16 bits can count.
  EXPECT_EQ(map_rect_save_size(0, 0, 639, 479), (80u + 2) * 4 * 480 + 6);
  EXPECT_EQ(map_rect_save_size(-32768, -32768, 32767, 32767), (8192u + 2) * 4 * 65536 + 6);
}

TEST_F(MapRedrawTest, TraceIsDrawnOnlyWhileItIsOn) {
  MapState& m = map_state();
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(640, 480, kView, fx, fy);
  EXPECT_EQ(map_trace_draw(fx, fy, 640, 480, kView), 20);
  m.trace.on = 1;
  // From the view's middle to a point a hundred views east: a line along the middle row.
  m.trace.points = {{-15000, 425000}, {-15000 - 60000, 425000}};
  gk_set_color(0);
  gk_clear();
  EXPECT_EQ(map_trace_draw(fx, fy, 640, 480, kView), 0);
  EXPECT_EQ(display::pixel(600, 240), m.colors.traced_path);
  EXPECT_EQ(display::pixel(100, 240), 0);
  EXPECT_EQ(count(m.colors.traced_path, 0, 230), 0);
}

// ---- The redraw -----------------------------------------------------------------------------

TEST_F(MapRedrawTest, StreetsStayInsideTheBandAndFollowTheirFlag) {
  // A grid of streets over the whole view and beyond it.
  std::vector<Line> lines;
  for (std::int32_t lat = 424800; lat <= 425200; lat += 50)
    lines.push_back({"EW", {{lat, -15300}, {lat, -15200}, {lat, -15100}, {lat, -15000}, {lat, -14900}, {lat, -14800}, {lat, -14700}}});
  for (std::int32_t lon = -15300; lon <= -14700; lon += 100)
    lines.push_back({"NS", {{424800, lon}, {424900, lon}, {425000, lon}, {425100, lon}, {425200, lon}}});
  std::vector<std::pair<std::string, Bytes>> recs;
  // Each street goes into the cell of each of its points, as the writer stores them.
  std::vector<std::string> keys;
  for (const Line& l : lines)
    for (const auto& [lat, lon] : l.points) {
      const std::string k = cell_key(kCellStreet, lat, lon);
      if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
    }
  for (const std::string& k : keys) recs.push_back({k, encode(lines)});
  write_map("AD.KVL", recs);
  open_maps();
  MapState& m = map_state();
  only({kLyStreets});
  map_redraw(1, 1, 1, 1);
  EXPECT_GT(count(m.colors.street, 32, 463), 1000);
  EXPECT_EQ(count(m.colors.street, 0, 31), 0);
  EXPECT_EQ(count(m.colors.street, 464, 479), 0);
  // Streets off: the band is the background only.
  only({});
  map_redraw(1, 1, 1, 1);
  EXPECT_EQ(count(m.colors.street), 0);
  EXPECT_EQ(count(m.colors.background, 32, 463), 640 * 432);
  // Mode 2 keeps the base map on the screen.
  only({kLyStreets});
  map_redraw(1, 1, 1, 1);
  const int drawn = count(m.colors.street);
  only({});
  map_redraw(1, 2, 0, 1);
  EXPECT_EQ(count(m.colors.street), drawn);
  // The map switched off in xgrenv: only the background.
  only({kLyStreets});
  grenv::set_word(env_state().grenv, grenv::kMapOn, 0);
  map_redraw(1, 1, 1, 1);
  EXPECT_EQ(count(m.colors.street), 0);
}

TEST_F(MapRedrawTest, ASegmentIsDrawnOnlyWhenAnEndIsInView) {
  MapState& m = map_state();
  // Both ends outside, crossing the view; then one end inside and one far away to the east.
  const std::vector<Line> crossing = {{"ACROSS", {{425000, -15400}, {425000, -14600}}}};
  const std::vector<Line> far = {{"FAR", {{425100, -15000}, {425100, -15000 - 600000}}}};
  write_map("AD.KVL", {{cell_key(kCellStreet, 425000, -15400), encode(crossing)},
                       {cell_key(kCellStreet, 425100, -15000), encode(far)}});
  open_maps();
  only({kLyStreets});
  map_redraw(1, 1, 1, 1);
  std::int16_t sx = 0, sy = 0;
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(640, 480, kView, fx, fy);
  map_world_to_screen(fx, fy, 640, 480, kView, -15000, 425100, sx, sy);
  EXPECT_EQ(count(m.colors.street, 32, 463, 0, 639) > 0, true);
  // The far segment runs from the middle to the right edge along its row, nowhere else.
  EXPECT_EQ(display::pixel(639, sy), m.colors.street);
  EXPECT_EQ(display::pixel(sx + 100, sy), m.colors.street);
  EXPECT_EQ(display::pixel(sx - 10, sy), m.colors.background);
  map_world_to_screen(fx, fy, 640, 480, kView, -15000, 425000, sx, sy);
  EXPECT_EQ(count(m.colors.street, sy - 2, sy + 2), 0);  // the crossing street is not drawn
}

TEST_F(MapRedrawTest, HighwaysInterstatesAndBordersAtTheirFlags) {
  MapState& m = map_state();
  const std::vector<Line> roads = {{"ST 2", {{424900, -15200}, {424900, -14800}}},
                                   {"I5", {{425100, -15200}, {425100, -14800}}}};
  write_map("AD.KVL", {{cell_key(kCellHighway, 425000, -15000), encode(roads)}});
  write_map("KVBND.LIB", {{cell_key(kCellHighway, 425000, -15000),
                           encode({{"BORDER", {{424850, -15200}, {424850, -14800}}}})}});
  open_maps();
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(640, 480, kView, fx, fy);
  auto row = [&](std::int32_t lat) {
    std::int16_t sx = 0, sy = 0;
    map_world_to_screen(fx, fy, 640, 480, kView, -15000, lat, sx, sy);
    return sy;
  };
  const int highway = row(424900), interstate = row(425100), border = row(424850);
  struct Case {
    std::initializer_list<Layer> on;
    bool h, i, b;
  } cases[] = {{{kLyHighways}, true, false, false},
               {{kLyInterstates}, false, true, false},
               {{kLyBoundaries}, false, false, true},
               {{kLyHighways, kLyInterstates, kLyBoundaries}, true, true, true}};
  for (const Case& c : cases) {
    only(c.on);
    map_redraw(1, 1, 1, 1);
    EXPECT_EQ(display::pixel(320, highway) == m.colors.highway, c.h);
    EXPECT_EQ(display::pixel(320, interstate) == m.colors.freeway, c.i);
    EXPECT_EQ(display::pixel(320, border) == m.colors.state_border, c.b);
  }
  // Interstates take the street line style (wider when close in), highways the link style.
  m.styles.street_style = 5;
  m.styles.link_style = 1;
  only({kLyHighways, kLyInterstates});
  map_redraw(1, 1, 1, 1);
  EXPECT_EQ(display::pixel(320, interstate + 2), m.colors.freeway);
  EXPECT_NE(display::pixel(320, highway + 2), m.colors.highway);
  // A highlighted road is drawn in the highlight colour of roads.
  m.highlighted.count = 1;
  std::memcpy(m.highlighted.names[0], "ST 2                ", 20);
  map_redraw(1, 1, 1, 1);
  EXPECT_EQ(display::pixel(320, highway), m.colors.overlay);
}

TEST_F(MapRedrawTest, CitiesPlacesAndMajorCitiesWithTheirLabels) {
  MapState& m = map_state();
  map_load_symbols(4, m.icons);
  const std::vector<Line> cities = {{"CANILLO", {{425100, -15100}}}};
  const std::vector<Line> places = {{"PARC", {{424900, -15100}}, 0}, {"ESCOLA", {{424900, -14900}}, 1},
                                    {"ODD", {{424950, -14950}}, 9}};
  StreetRecord major;
  gcd_clear_street_record(major);
  std::memcpy(major.name_text, "ENCAMP", 6);
  major.start_lat = major.end_lat = 425100;
  major.start_lon = major.end_lon = -14900;
  Bytes g(sizeof major);
  std::memcpy(g.data(), &major, sizeof major);
  write_map("AD.KVL", {{cell_key(kCellCity, 425100, -15100), encode(cities)},
                       {cell_key(kCellPlace, 424900, -15100), encode(places)},
                       {std::string("g\0\1", 3), g}});
  open_maps();
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(640, 480, kView, fx, fy);
  auto at = [&](std::int32_t lat, std::int32_t lon) {
    std::int16_t sx = 0, sy = 0;
    map_world_to_screen(fx, fy, 640, 480, kView, lon, lat, sx, sy);
    return std::pair<int, int>{sx, sy};
  };
  const auto [cx, cy] = at(425100, -15100);
  const auto [px, py] = at(424900, -15100);
  const auto [mx, my] = at(425100, -14900);
  auto label_pixels = [&](int x, int y) { return count(0, y - 4, y + 4, x + 9, x + 80); };

  only({kLyCities, kLyPlaces, kLyMajorCities, kLyCityLabels, kLyMajorCityLabels});
  map_redraw(1, 1, 1, 1);
  EXPECT_EQ(display::pixel(cx, cy), 15);      // the city symbol's white middle
  EXPECT_GT(label_pixels(cx, cy), 10);
  EXPECT_EQ(display::pixel(px, py), 2);       // the park's green crown
  EXPECT_EQ(label_pixels(px, py), 0);         // place labels are off
  EXPECT_EQ(display::pixel(mx, my), 0);       // the major city's centre dot
  EXPECT_GT(label_pixels(mx, my), 10);

  // The label list decides over the flag: 0 hides the city's label, 1 shows the park's.
  char key[8];
  std::int32_t lat = 425100, lon = -15100;
  std::memcpy(key, &lat, 4);
  std::memcpy(key + 4, &lon, 4);
  std::int16_t zero = 0, one = 1;
  ASSERT_EQ(map_label_list('a', 'c', key, &zero), 1);
  lat = 424900;
  std::memcpy(key, &lat, 4);
  ASSERT_EQ(map_label_list('a', 'p', key, &one), 1);
  // And the eraser keeps the major city's label off.
  m.erasers.major_city = true;
  m.erasers.major_city_at[0] = 425100;
  m.erasers.major_city_at[1] = -14900;
  map_redraw(1, 1, 1, 1);
  EXPECT_EQ(label_pixels(cx, cy), 0);
  EXPECT_GT(label_pixels(px, py), 10);
  EXPECT_EQ(label_pixels(mx, my), 0);
}

int g_polls = 0, g_break_at = 0;

TEST_F(MapRedrawTest, ABreakEndsTheStreetLayerAndSkipsTheLaterOnes) {
  MapState& m = map_state();
  // Streets over the whole view, each in its own record of the cells of its two ends, and a
  // highway.
  std::vector<std::pair<std::string, Bytes>> recs;
  for (std::int32_t lat = 424800; lat <= 425200; lat += 20) {
    const std::vector<Line> street = {{"ST", {{lat, -15300}, {lat, -14700}}}};
    for (std::int32_t lon : {-15300, -14700}) recs.push_back({cell_key(kCellStreet, lat, lon), encode(street)});
  }
  recs.push_back({cell_key(kCellHighway, 425000, -15000), encode({{"ST 1", {{425000, -15200}, {425000, -14800}}}})});
  write_map("AD.KVL", recs);
  open_maps();
  m.hooks.poll_input = [] {
    if (++g_polls == g_break_at) dos::signal_break();
  };
  only({kLyStreets, kLyHighways, kLyCities, kLyPlaces});
  g_polls = 0;
  g_break_at = 1 << 30;
  map_redraw(1, 1, 1, 1);
  const int full = count(m.colors.street);
  const int polls = g_polls;
  ASSERT_GT(full, 0);
  ASSERT_GT(polls, 10);
  EXPECT_TRUE(map_cache_active());

  g_polls = 0;
  g_break_at = polls / 3;
  map_redraw(1, 1, 1, 1);
  const int part = count(m.colors.street);
  EXPECT_GT(part, 0);
  EXPECT_LT(part, full);
  EXPECT_EQ(count(m.colors.highway), 0);
  EXPECT_EQ(m.layers[kLyStreets], 1);       // the layer that was drawing keeps its flag
  EXPECT_EQ(m.layers[kLyHighways], 0);      // the later ones are switched off
  EXPECT_EQ(m.layers[kLyCities], 0);
  EXPECT_EQ(m.layers[kLyPlaces], 0);
  EXPECT_FALSE(map_cache_active());         // the cached screen positions are dropped
  m.hooks.poll_input = nullptr;
  dos::clear_break();
}

TEST_F(MapRedrawTest, StreetLayersHandTheirLabelRunsToTheCache) {
  MapState& m = map_state();
  Line west{"MAJOR", {}}, east{"MAJOR", {}};
  for (std::int32_t lon = -15250; lon <= -15000; lon += 50) west.points.push_back({425100, lon});
  for (std::int32_t lon = -15000; lon <= -14750; lon += 50) east.points.push_back({425100, lon});
  const std::vector<Line> lines = {west, east, {"UNIO", {{424900, -15250}, {424900, -15200}}},
                                   {"UNKNOWN", {{424950, -15250}, {424950, -15000}}}};
  write_map("AD.KVL", {{cell_key(kCellStreet, 425100, -15250), encode(lines)},
                       {cell_key(kCellStreet, 425100, -14750), encode({})}});
  open_maps();
  only({kLyStreets, kLyStreetLabels});
  map_redraw(1, 1, 1, 1);
  // One entry for MAJOR (its two polylines go on under one name), one for UNIO, the heavier
  // first; the road nobody knows the name of is not offered.
  const StreetLabelCache& c = m.street_cache;
  ASSERT_EQ(c.count, 2);
  EXPECT_EQ(std::string(c.entries[0].name, 5), "MAJOR");
  EXPECT_EQ(std::string(c.entries[1].name, 4), "UNIO");
  EXPECT_GT(c.entries[0].weight, 500);
  int zones = 0;
  for (int z = 0; z < kLabelZones; ++z) zones += c.entries[0].flags[z];
  EXPECT_EQ(zones, 4);  // the top row of zones
  EXPECT_EQ(c.entries[0].flags[4], 0);
  // MAJOR takes zone 0, UNIO the next free zone it offers.
  EXPECT_EQ(m.auto_labels.count, 2);
  EXPECT_EQ(std::string(m.auto_labels.entries[0].name, 5), "MAJOR");
  // Without the street-label flag nothing is offered.
  only({kLyStreets});
  map_redraw(1, 1, 1, 1);
  EXPECT_EQ(c.count, 0);
  EXPECT_EQ(m.auto_labels.count, 0);
}

// ---- Road labels ---------------------------------------------------------------------------

TEST_F(MapRedrawTest, ShieldsInTwoSizesNamesInText) {
  MapState& m = map_state();
  map_load_symbols(1, m.icons);
  auto drawn = [&](const char* name, std::int16_t x, std::int16_t y) {
    gk_set_color(m.colors.background);
    gk_clear();
    char n[20];
    std::memset(n, ' ', 20);
    std::memcpy(n, name, std::strlen(name));
    map_draw_road_name(n, x, y);
    int left = 640, right = -1;
    for (int py = 0; py < 480; ++py)
      for (int px = 0; px < 640; ++px)
        if (display::pixel(px, py) != m.colors.background) left = std::min(left, px), right = std::max(right, px);
    return right < 0 ? 0 : right - left + 1;
  };
  const int small = drawn("US 1", 200, 200), big = drawn("US 101", 200, 200), name = drawn("AV MERITXELL", 200, 200);
  std::int16_t sh = 0, sw = 0, bh = 0, bw = 0;
  map_icon_size(m.icons.shields[1].get(), sh, sw);
  map_icon_size(m.icons.big_shields[1].get(), bh, bw);
  EXPECT_EQ(small, sw);
  EXPECT_EQ(big, bw);
  EXPECT_GT(bw, sw);
  EXPECT_GT(name, 8 * 10);
  // A shield whose box would reach the left edge, or leave the map band (rows 32 to 463) for
  // the menu bar or the status line, is left out; so is a name.
  EXPECT_EQ(drawn("US 7", std::int16_t(sw / 2), 200), 0);
  const int top = kMapBandTop, below = 480 - kMapBandBelow;
  const std::int16_t at_top = std::int16_t(top + sh / 2);
  EXPECT_EQ(drawn("US 5", 200, std::int16_t(at_top - 1)), 0);
  EXPECT_EQ(drawn("US 5", 200, at_top), sw);
  const std::int16_t at_bottom = std::int16_t(below - sh + sh / 2);
  EXPECT_EQ(drawn("US 5", 200, at_bottom), sw);
  EXPECT_EQ(drawn("US 5", 200, std::int16_t(at_bottom + 1)), 0);
  // A name's text stands on its baseline, eight rows high.
  EXPECT_EQ(drawn("AV MERITXELL", 200, std::int16_t(top + 6)), 0);
  EXPECT_GT(drawn("AV MERITXELL", 200, std::int16_t(top + 7)), 0);
  EXPECT_GT(drawn("AV MERITXELL", 200, std::int16_t(below - 1)), 0);
  EXPECT_EQ(drawn("AV MERITXELL", 200, std::int16_t(below)), 0);
}

// ---- Streets at a point and Highlight Road -------------------------------------------------

TEST_F(MapRedrawTest, StreetsAtACornerNameBothRoadsTheNearerFirst) {
  MapState& m = map_state();
  std::int32_t fx = 0, fy = 0;
  std::int16_t sx = 0, sy = 0;
  draw_corner(fx, fy, sx, sy);
  StreetsAtPoint s;
  ASSERT_EQ(map_streets_at_point(sx, sy, m.view, m.device_w, m.device_h, s), 1);
  EXPECT_EQ(std::string(s.name[0], 4), "MAIN");
  EXPECT_EQ(std::string(s.name[1], 3), "OAK");
  EXPECT_LE(s.distance[0], s.distance[1]);
  char first[20], second[20];
  ASSERT_EQ(map_streets_at(sx, sy, m.view, m.device_w, m.device_h, first, second), 1);
  EXPECT_EQ(std::string(first, 20), "MAIN" + std::string(16, ' '));
  // On MAIN, away from OAK: MAIN only.
  map_world_to_screen(fx, fy, m.device_w, m.device_h, m.view, -15170, 425100, sx, sy);
  ASSERT_EQ(map_streets_at_point(sx, sy, m.view, m.device_w, m.device_h, s), 1);
  EXPECT_EQ(std::string(s.name[0], 4), "MAIN");
  EXPECT_NE(std::string(s.name[1], 3), "OAK");
  // Beside every road: nothing, and Add Node proposes nothing.
  map_world_to_screen(fx, fy, m.device_w, m.device_h, m.view, -15170, 425135, sx, sy);
  EXPECT_EQ(map_streets_at_point(sx, sy, m.view, m.device_w, m.device_h, s), 0);
  EXPECT_EQ(s.distance[0], kStreetsNone);
  EXPECT_EQ(s.name[0][0], '\0');
}

TEST_F(MapRedrawTest, AddNodeOnTheOwnMapsProposesTheStreetsAtTheClick) {
  ASSERT_EQ(env_create("C:\\TEST.ENV"), 1);
  ASSERT_EQ(env_open("C:\\TEST.ENV"), 0);
  env_grenv_defaults(env_state().grenv);  // the own maps are the data source
  MapState& m = map_state();
  std::int32_t fx = 0, fy = 0;
  std::int16_t sx = 0, sy = 0;
  draw_corner(fx, fy, sx, sy);
  // The form takes an ID and keeps the name it proposes; OK.
  for (char c : std::string("N9")) display::push_key(key::of_char(std::uint8_t(c)));
  for (int i = 0; i < 5; ++i) display::push_key(key::Tab);
  display::push_key(key::Enter);
  char id[8];
  std::int16_t ox = 0, oy = 0;
  ASSERT_EQ(map_add_node(2, sx, sy, m.view, m.device_w, m.device_h, 40, id, ox, oy), 1);
  NodeRecord n;
  std::memset(&n, ' ', sizeof n);
  n.kind = 'n';
  std::memcpy(n.id, "N9      ", 8);
  ASSERT_GT(rec_access('n', 'r', env_state().file, &n, 9, 9), 0);
  EXPECT_EQ(std::string(n.name, 10), "MAIN & OAK");
  kf_close(env_state().file);
  env_state().file = nullptr;
}

// A main road kept twice, as the street MAIN ST and as the highway ST 1 over the same points:
// the highway is drawn over the street, yet a click on it names the street, and the street's
// highlight stays on top at every redraw.
TEST_F(MapRedrawTest, AMainRoadKeptAsStreetAndHighwayIsKnownByItsStreetName) {
  MapState& m = map_state();
  const std::vector<std::pair<std::int32_t, std::int32_t>> points = {{425100, -15250}, {425100, -14750}};
  write_map("AD.KVL", {{cell_key(kCellHighway, 425100, -15000), encode({{"ST 1", points}})},
                       {cell_key(kCellStreet, 425100, -15000), encode({{"MAIN ST", points}})},
                       {cell_key(kCellStreet, 424900, -15000), encode({{"OAK", {{424900, -15250}, {424900, -14750}}}})}});
  open_maps();
  only({kLyStreets, kLyHighways});
  map_redraw(1, 1, 1, 1);
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(m.device_w, m.device_h, m.view, fx, fy);
  std::int16_t sx = 0, sy = 0;
  map_world_to_screen(fx, fy, m.device_w, m.device_h, m.view, -15000, 425100, sx, sy);
  ASSERT_EQ(display::pixel(sx, sy), m.colors.highway);
  StreetsAtPoint s;
  ASSERT_EQ(map_streets_at_point(sx, sy, m.view, m.device_w, m.device_h, s), 1);
  EXPECT_EQ(std::string(s.name[0], 7), "MAIN ST");
  // A highway with no street under it keeps its number.
  write_map("AD.KVL", {{cell_key(kCellHighway, 425100, -15000), encode({{"ST 1", points}})}});
  map_close_map_files();
  open_maps();
  map_redraw(1, 1, 1, 1);
  ASSERT_EQ(map_streets_at_point(sx, sy, m.view, m.device_w, m.device_h, s), 1);
  EXPECT_EQ(std::string(s.name[0], 4), "ST 1");

  write_map("AD.KVL", {{cell_key(kCellHighway, 425100, -15000), encode({{"ST 1", points}})},
                       {cell_key(kCellStreet, 425100, -15000), encode({{"MAIN ST", points}})}});
  map_close_map_files();
  open_maps();
  const RoadName name("MAIN ST");
  map_highlight_road_named('s', name);
  m.view.x_min += 20;  // another view: the overlay is no help
  rec_refresh_map_params(m.view);
  map_redraw(1, 1, 1, 1);
  map_scale_factors(m.device_w, m.device_h, m.view, fx, fy);
  map_world_to_screen(fx, fy, m.device_w, m.device_h, m.view, -15000, 425100, sx, sy);
  EXPECT_EQ(display::pixel(sx, sy), m.colors.overlay);
  // Along the whole road; the wider highway line shows on either side of it.
  EXPECT_EQ(count(static_cast<std::uint8_t>(m.colors.highway), sy, sy), 0);
  EXPECT_GT(count(static_cast<std::uint8_t>(m.colors.overlay), sy, sy), 500);
}

TEST_F(MapRedrawTest, StreetsAtAPointSearchEveryOpenMapFile) {
  MapState& m = map_state();
  write_map("AA.KVL", {});
  write_map("AD.KVL", {{cell_key(kCellStreet, 425100, -15100), encode({{"MAIN", {{425100, -15200}, {425100, -15000}}}})}});
  std::string codes(kMapSetupCodes, ' ');
  codes.replace(0, 12, "AAAAAAAAAAAD");  // AD in the sixth slot
  map_open_kvl_files(codes.data(), m.kvl.slots, 'o');
  ASSERT_NE(m.kvl.slots[5], nullptr);
  only({kLyStreets});
  map_redraw(1, 1, 1, 1);
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(m.device_w, m.device_h, m.view, fx, fy);
  std::int16_t sx = 0, sy = 0;
  map_world_to_screen(fx, fy, m.device_w, m.device_h, m.view, -15100, 425100, sx, sy);
  StreetsAtPoint s;
  ASSERT_EQ(map_streets_at_point(sx, sy, m.view, m.device_w, m.device_h, s), 1);
  EXPECT_EQ(std::string(s.name[0], 4), "MAIN");
}

// The overlay's points are pixels of the view they were placed in: once the map moves, the
// highlighted road is drawn where it now is and the old line is gone, and the list has room for
// the new view's pieces again.
TEST_F(MapRedrawTest, HighlightRoadFollowsTheViewAndTheOverlayStartsAgainInANewOne) {
  MapState& m = map_state();
  write_map("AD.KVL", {{cell_key(kCellStreet, 425100, -15100),
                        encode({{"MAIN", {{425100, -15250}, {425100, -15100}, {425100, -14750}}},
                                {"OAK", {{424900, -15250}, {424900, -14750}}}})}});
  open_maps();
  only({kLyStreets});
  map_redraw(1, 1, 1, 1);
  const RoadName name("MAIN");
  map_highlight_road_named('s', name);
  ASSERT_GT(m.overlay.count, 0);
  auto white_rows = [&] {
    std::vector<int> rows;
    for (int y = 0; y < display::kHeight; ++y)
      if (count(static_cast<std::uint8_t>(m.colors.overlay), y, y) > 0) rows.push_back(y);
    return rows;
  };
  const std::vector<int> before = white_rows();
  ASSERT_FALSE(before.empty());
  // Pan north by a quarter of the view: the road moves down the screen.
  m.view.y_min += 100;
  m.view.y_max += 100;
  rec_refresh_map_params(m.view);
  map_redraw(1, 1, 1, 1);
  std::int32_t fx = 0, fy = 0;
  map_scale_factors(m.device_w, m.device_h, m.view, fx, fy);
  std::int16_t sx = 0, sy = 0;
  map_world_to_screen(fx, fy, m.device_w, m.device_h, m.view, -15000, 425100, sx, sy);
  const std::vector<int> after = white_rows();
  ASSERT_FALSE(after.empty());
  for (int y : after) EXPECT_LE(std::abs(y - sy), 1) << "white on row " << y << ", the road is on " << sy;
  EXPECT_EQ(m.overlay.count, 0);
  // A full list of one view leaves room in the next.
  for (int i = 0; i < kOverlayMax; ++i) map_overlay_append(std::int16_t(i), 100, i == 0 ? kOverlayMove : 0);
  EXPECT_FALSE(map_overlay_append(0, 0, 0));
  m.view.x_min += 10;
  EXPECT_TRUE(map_overlay_append(0, 0, kOverlayMove));
  EXPECT_EQ(m.overlay.count, 1);
}

TEST_F(MapRedrawTest, HighlightRoadWaitsForItsLayer) {
  MapState& m = map_state();
  write_map("AD.KVL", {{cell_key(kCellHighway, 425000, -15000),
                        encode({{"I 40", {{425000, -15250}, {425000, -15100}, {425000, -14900}, {425000, -14750}}},
                                {"ST 9", {{425100, -15250}, {425100, -14750}}}})}});
  open_maps();
  only({kLyHighways});
  map_redraw(1, 1, 1, 1);
  const RoadName name("I 40");
  map_highlight_road_named('h', name);
  EXPECT_EQ(map_road_highlighted(name), 1);
  EXPECT_EQ(count(static_cast<std::uint8_t>(m.colors.overlay)), 0);  // interstates hidden
  EXPECT_EQ(m.road_labels[kRoadInterstates].count, 0);
  // Shown: the redraw draws it in the highlight colour.
  only({kLyHighways, kLyInterstates});
  map_redraw(1, 1, 1, 1);
  const int drawn = count(static_cast<std::uint8_t>(m.colors.overlay));
  EXPECT_GT(drawn, 300);
  EXPECT_EQ(count(static_cast<std::uint8_t>(m.colors.freeway)), 0);
  // Highlighting it now labels it once per record (its second segment wholly in view) and
  // enters its pieces into the overlay.
  m.overlay.count = 0;
  map_highlight_road_named('h', name);
  EXPECT_EQ(m.road_labels[kRoadInterstates].count, 1);
  EXPECT_EQ(std::int32_t{m.road_labels[kRoadInterstates].entries[0].lon1}, -15100);
  EXPECT_GE(m.overlay.count, 4);
  // The 21st name pushes the first out.
  for (int i = 0; i < kHighlightMax; ++i) {
    char other[20];
    std::memset(other, ' ', 20);
    other[0] = static_cast<char>('A' + i);
    map_highlight_add(other);
  }
  EXPECT_EQ(map_road_highlighted(name), 0);
}

}  // namespace
