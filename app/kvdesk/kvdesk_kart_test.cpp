// The real kvdesk on Kart map data, headless, played by scripts: the dispatcher switches the map
// to Kart data and chooses a map on the " KART Map Files " screen, the next start draws it, and
// Label Roads, Label Landmarks and Add Node answer with the names of the map's features. The
// screens are read back from the pictures and text dumps the desk saves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/kvdesk/desk_process.h"
#include "mapview/map_kart_test_maps.h"
#include "platform/display/png_read.h"

namespace {

namespace fs = std::filesystem;
using desk_process::Child;
using desk_process::read_text;

constexpr int kLimitMs = 90000;
constexpr int kWidth = 640, kHeight = 480;
constexpr int kBandTop = 32, kBandBottom = 463;  // the map band's rows

// The view the environment opens on is set by its two locations (1/10000 degree, longitudes
// positive west): about 0.018 degree wide in Andorra.
struct Place {
  const char* id;
  std::int32_t longitude, latitude;
};
constexpr Place kPlaces[] = {{"KA", -15300, 425000}, {"KB", -15400, 425080}};
constexpr std::int32_t kMidLongitude = -15350, kMidLatitude = 425040;

// Map world units of a point given in 1/10000 degree, longitude positive west, rounded to the
// 256 units the test maps store exactly.
MrPoint kart_point(std::int32_t longitude, std::int32_t latitude) {
  auto units = [](double tenthousandths) {
    const double v = tenthousandths / 10000.0 * 2147483648.0 / 180.0;
    return static_cast<std::int32_t>(std::lround(v / 256.0) * 256);
  };
  return {units(-longitude), units(latitude)};
}

// The picture the desk saved: 0xRRGGBB, row by row.
struct Picture {
  std::vector<std::uint32_t> px;
  std::uint32_t at(int x, int y) const { return px[std::size_t(y) * kWidth + std::size_t(x)]; }
  int count(std::uint32_t rgb, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = std::max(0, y0); y <= std::min(kHeight - 1, y1); ++y)
      for (int x = std::max(0, x0); x <= std::min(kWidth - 1, x1); ++x) n += at(x, y) == rgb;
    return n;
  }
  // Pixels that differ from `other` inside the box.
  int changed(const Picture& other, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = std::max(0, y0); y <= std::min(kHeight - 1, y1); ++y)
      for (int x = std::max(0, x0); x <= std::min(kWidth - 1, x1); ++x) n += at(x, y) != other.at(x, y);
    return n;
  }
};

class kvdesk_kart : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = fs::temp_directory_path() /
            ("kvdesk_kart_test." + std::to_string(getpid()) + "." +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(work_);
    fs::create_directories(work_ / "c");
    // The desk's own new DEMO.ENV, remembered in KVENV.GRF so that it opens at the next start.
    run(read_text(fs::path(KV_SOURCE_DIR) / "scripts/demo/create_env.txt"), "create");
    ASSERT_FALSE(HasFatalFailure());
    for (const Place& p : kPlaces) {
      const fs::path file = work_ / (std::string(p.id) + ".txt");
      std::ofstream(file) << "id=" << p.id << "\ntype=CUS\nlongitude=" << p.longitude << "\nlatitude=" << p.latitude
                          << "\nplot_status=M\n";
      ASSERT_EQ(tool({"rec", "put", "DEMO.ENV", "l", file.string()}), "");
    }
    write_maps();
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(work_);
  }

  // Two maps in the working directory, which the map file search looks at first. Aberdeen's
  // crosses the view: MAIN AVENUE up its middle, HARBOUR ROAD across it, and the landmark OLD
  // MILL in the upper left quarter. Yuma's lies far away.
  void write_maps() {
    const MrPoint mid = kart_point(kMidLongitude, kMidLatitude);
    const MrPoint low = kart_point(kMidLongitude + 200, kMidLatitude - 100);
    const MrPoint high = kart_point(kMidLongitude - 200, kMidLatitude + 100);
    const MrPoint mill = kart_point(kMidLongitude + 45, kMidLatitude + 20);
    const MrPoint origin{mid.x / 256, mid.y / 256};
    karttest::MapSpec aberdeen;
    aberdeen.lines.push_back({{{mid.x, low.y}, {mid.x, high.y}}, "MAIN AVENUE"});
    aberdeen.lines.push_back({{{high.x, mid.y}, {low.x, mid.y}}, "HARBOUR ROAD"});
    aberdeen.points.push_back({mill, "OLD MILL"});
    karttest::write_map((work_ / "c").string(), "ABD_SD", aberdeen, origin);
    karttest::MapSpec yuma;
    const MrPoint far = kart_point(1146000, 327000);
    yuma.lines.push_back({{far, {far.x + 20480, far.y}}, "FOURTH AVENUE"});
    karttest::write_map((work_ / "c").string(), "YUM_AZ", yuma, {far.x / 256, far.y / 256});
  }

  // Plays a script on the headless desk in C:; the desk must end with Exit's code.
  void run(const std::string& script, const std::string& name) {
    const fs::path path = work_ / (name + ".txt");
    std::ofstream(path) << script;
    Child c;
    ASSERT_TRUE(c.start({KV_KVDESK_EXE},
                        {{"KVDESK_DISPLAY", "headless"},
                         {"KVDESK_DRIVE_D", KV_PROGDATA_DIR},
                         {"KVDESK_PATH", "D:\\"},
                         {"KVDESK_SCRIPT", path.string()}},
                        work_ / "c", work_ / (name + ".out"), work_ / (name + ".err")));
    ASSERT_TRUE(c.wait_end(kLimitMs)) << name << ": the headless desk did not end";
    ASSERT_EQ(c.status(), 99) << name << ": " << read_text(work_ / (name + ".err"));
  }

  // kvtool in C:, its output; "" when it said nothing and succeeded.
  std::string tool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{KV_KVTOOL_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    Child c;
    const fs::path out = work_ / "tool.out";
    if (!c.start(argv, {}, work_ / "c", out, out) || !c.wait_end(kLimitMs)) return "kvtool did not run";
    std::string said = read_text(out);
    if (c.status() != 0) said += " (exit " + std::to_string(c.status()) + ")";
    return said;
  }

  Picture picture(const std::string& name) {
    int w = 0, h = 0;
    Picture p{display::read_png_rgb((work_ / (name + ".png")).string(), w, h)};
    EXPECT_EQ(w, kWidth) << name;
    EXPECT_EQ(h, kHeight) << name;
    if (p.px.size() != std::size_t(kWidth) * kHeight) p.px.assign(std::size_t(kWidth) * kHeight, 0);
    return p;
  }
  std::string screen(const std::string& name) { return read_text(work_ / (name + ".scr")); }
  std::string out(const std::string& name) const { return (work_ / name).string(); }

  static std::string script(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
  }
  static std::string xy(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

  // The desk started on its own maps (there are none) switched to Kart data, then Aberdeen's
  // map chosen on the KART Map Files screen: where its streets and landmark are drawn.
  void choose_aberdeen() {
    run(script({"key Enter", "png " + out("own.png"), "key Alt+M p", "key k Up Enter", "key Tab Enter",
                "png " + out("kart_source.png"), "key Alt+M f", "screen " + out("files.scr"),
                "key Space Tab Tab Enter", "png " + out("chosen.png"), "key Alt+D x Enter"}),
        "choose");
    ASSERT_FALSE(HasFatalFailure());
    const Picture p = picture("chosen");
    background_ = p.at(kWidth - 40, kBandBottom - 160);
    // The streets: the columns and rows of the band the map's ink crosses nearly whole.
    std::vector<int> columns, rows;
    for (int x = 0; x < kWidth; ++x)
      if (kBandBottom - kBandTop + 1 - p.count(background_, x, kBandTop, x, kBandBottom) > 380) columns.push_back(x);
    for (int y = kBandTop; y <= kBandBottom; ++y)
      if (kWidth - p.count(background_, 0, y, kWidth - 1, y) > 600) rows.push_back(y);
    ASSERT_FALSE(columns.empty()) << "no avenue drawn";
    ASSERT_FALSE(rows.empty()) << "no road drawn";
    ASSERT_LE(columns.back() - columns.front(), 2);
    ASSERT_LE(rows.back() - rows.front(), 2);
    avenue_x_ = columns[columns.size() / 2], road_y_ = rows[rows.size() / 2];
    // Both through the middle of the view, which the Kart map puts in the middle of the device.
    EXPECT_NEAR(avenue_x_, kWidth / 2, 3);
    EXPECT_NEAR(road_y_, kHeight / 2, 3);
    // The streets' ink, which the map's names are written in too.
    const std::uint32_t ink = p.at(avenue_x_, road_y_ - 50);
    // The landmark's symbol, alone in the upper left quarter (its name is in the streets' ink).
    int n = 0, sx = 0, sy = 0;
    for (int y = kBandTop; y < road_y_ - 3; ++y)
      for (int x = 0; x < avenue_x_ - 3; ++x)
        if (p.at(x, y) != background_ && p.at(x, y) != ink) ++n, sx += x, sy += y;
    ASSERT_GT(n, 3) << "no landmark drawn";
    mill_x_ = sx / n, mill_y_ = sy / n;
    EXPECT_LT(std::abs(mill_x_ - (avenue_x_ - 160)), 12);
    EXPECT_LT(std::abs(mill_y_ - (road_y_ - 100)), 12);
    // Nothing else of the map is drawn but the names: outside the streets and the landmark's
    // box the band is the desk's own, or the names' ink.
    const Picture own = picture("own");
    int other = 0, names = 0;
    for (int y = kBandTop; y <= kBandBottom; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool street = std::abs(x - avenue_x_) <= 2 || std::abs(y - road_y_) <= 2;
        const bool mill = std::abs(x - mill_x_) <= 4 && std::abs(y - mill_y_) <= 4;
        if (street || mill || p.at(x, y) == own.at(x, y)) continue;
        ++(p.at(x, y) == ink ? names : other);
      }
    EXPECT_EQ(other, 0);
    // "OLD MILL", "HARBOUR ROAD" and "MAIN AVENUE", 31 characters of a few strokes each.
    EXPECT_GT(names, 31 * 4);
  }

  // The environment's record of chosen Kart maps: "directory|codes|count".
  std::string stored_choice() {
    std::string hex = tool({"kf", "get", "DEMO.ENV", "6574", "--hex"});
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.pop_back();
    if (hex.size() != 560) return "no 280-byte record: " + hex;
    std::vector<unsigned char> b(280);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    std::string dir(reinterpret_cast<const char*>(&b[2]), strnlen(reinterpret_cast<const char*>(&b[2]), 50));
    const int count = b[278] | b[279] << 8;
    std::string codes;
    for (int i = 0; i < count && i < 25; ++i)
      codes += (i ? "," : "") + std::string(reinterpret_cast<const char*>(&b[52 + 9 * i]), 6);
    return dir + "|" + codes + "|" + std::to_string(count);
  }

  // The label's ink is all that changed between the pictures: one colour, on a line standing
  // 10 pixels above the click, starting at the click and as long as `chars` characters 8 wide.
  void expect_label(const Picture& before, const Picture& after, int x, int y, int chars, const char* name) {
    int n = 0, outside = 0, x0 = kWidth, x1 = -1;
    std::map<std::uint32_t, int> colours;
    for (int py = kBandTop; py <= kBandBottom; ++py)
      for (int px = 0; px < kWidth; ++px) {
        if (after.at(px, py) == before.at(px, py)) continue;
        ++n, ++colours[after.at(px, py)];
        if (py < y - 10 - 12 || py > y - 10 + 3 || px < x - 1) ++outside;
        x0 = std::min(x0, px), x1 = std::max(x1, px);
      }
    EXPECT_GT(n, 3 * chars) << name;
    EXPECT_EQ(outside, 0) << name;
    EXPECT_EQ(colours.size(), 1u) << name;
    EXPECT_LE(x0, x + 2) << name;
    EXPECT_GE(x1 - x, (chars - 1) * 8) << name;
    EXPECT_LE(x1 - x, chars * 8) << name;
  }

  fs::path work_;
  std::uint32_t background_ = 0;
  int avenue_x_ = 0, road_y_ = 0, mill_x_ = 0, mill_y_ = 0;
};

// Map > Parameters switches to Kart data; Map > File lists the maps found, and Aberdeen's is
// ticked and taken with OK. The map the picture shows is Aberdeen's, found on it.
TEST_F(kvdesk_kart, TheChosenMapIsStoredAndDrawnAgainAtTheNextStart) {
  choose_aberdeen();
  ASSERT_FALSE(HasFatalFailure());
  const std::string files = screen("files");
  EXPECT_NE(files.find("═ KART Map Files═"), std::string::npos) << files;
  EXPECT_NE(files.find("[ ]   ABERDEEN, SD [ ]       YUMA, AZ"), std::string::npos) << files;
  // Switched to Kart data with no map chosen yet, the band showed what it showed on the own
  // maps (of which there are none).
  const Picture before = picture("kart_source"), chosen = picture("chosen");
  EXPECT_EQ(before.changed(picture("own"), 0, kBandTop, kWidth - 1, kBandBottom), 0);
  EXPECT_EQ(stored_choice(), "|ABD_SD|1");

  // The next start opens the stored map and draws it as it was drawn after the choice; the
  // choice is ticked on the screen. Yuma's map taken instead shows nothing of Aberdeen's.
  run(script({"key Enter", "png " + out("again.png"), "key Alt+M f", "screen " + out("files_again.scr"),
              "key Space Tab Space Tab Enter", "png " + out("yuma.png"), "key Alt+D x Enter"}),
      "again");
  ASSERT_FALSE(HasFatalFailure());
  const Picture again = picture("again");
  EXPECT_EQ(again.changed(chosen, 0, kBandTop, kWidth - 1, kBandBottom), 0);
  const std::string files_again = screen("files_again");
  EXPECT_NE(files_again.find("[X]   ABERDEEN, SD [ ]       YUMA, AZ"), std::string::npos) << files_again;
  EXPECT_EQ(stored_choice(), "|YUM_AZ|1");
  EXPECT_EQ(picture("yuma").changed(before, 0, kBandTop, kWidth - 1, kBandBottom), 0);
}

// Label Roads writes the name of the road nearest the click 10 pixels above it, Label
// Landmarks the name of the landmark; a click where neither lies changes nothing.
TEST_F(kvdesk_kart, LabelRoadsAndLandmarksWriteTheNameAboveTheClick) {
  choose_aberdeen();
  ASSERT_FALSE(HasFatalFailure());
  const int road_x = avenue_x_ + 3, road_y = road_y_ + 120;
  const int mill_x = mill_x_ + 2, mill_y = mill_y_ + 2;
  run(script({"key Enter", "png " + out("start.png"), "key Alt+D l m r", "click " + xy(road_x, road_y),
              "png " + out("road.png"), "click " + xy(road_x + 200, road_y), "png " + out("nothing.png"), "key Esc",
              "key Alt+D l m l", "click " + xy(road_x, road_y + 40), "click " + xy(mill_x, mill_y),
              "png " + out("landmark.png"), "key Esc", "key Alt+D x Enter"}),
      "labels");
  ASSERT_FALSE(HasFatalFailure());
  const Picture start = picture("start"), road = picture("road"), nothing = picture("nothing"),
                landmark = picture("landmark");
  // "MAIN AVENUE": 11 characters 8 pixels apart, standing on a line 10 pixels above the click.
  expect_label(start, road, road_x, road_y, 11, "MAIN AVENUE");
  EXPECT_EQ(nothing.changed(road, 0, kBandTop, kWidth - 1, kBandBottom), 0);
  // The landmark search passes over the avenue; "OLD MILL" goes above its own click.
  expect_label(nothing, landmark, mill_x, mill_y, 8, "OLD MILL");
}

// Add Node on Kart data proposes the street under the click, with the other street of the
// crossing when the pixels around the click find it.
TEST_F(kvdesk_kart, AddNodeProposesTheStreetsUnderTheClick) {
  choose_aberdeen();
  ASSERT_FALSE(HasFatalFailure());
  run(script({"key Enter", "key Alt+N n a", "click " + xy(avenue_x_ + 2, road_y_ + 120), "screen " + out("one.scr"),
              "key Esc", "click " + xy(avenue_x_, road_y_), "screen " + out("two.scr"), "key Esc", "key Esc",
              "key Alt+D x Enter"}),
      "add_node");
  ASSERT_FALSE(HasFatalFailure());
  const std::string one = screen("one"), two = screen("two");
  EXPECT_NE(one.find(" Add Node "), std::string::npos) << one;
  // The node name is the street names joined without their blanks, at most 20 characters.
  EXPECT_NE(one.find("Name:   MAINAVENUE                  "), std::string::npos) << one;
  EXPECT_NE(two.find("Name:   MAINAVENUE & HARBOUR        "), std::string::npos) << two;
}

// The location editor's Geocode on Kart data with the Andorra geocoding index: a customer at the
// crossing of two streets that meet twice gets the " Address List " of both crossings; Goto
// shows the first on the map, Enter takes it, and OK stores it east of Greenwich (negative).
TEST_F(kvdesk_kart, GeocodeOffersTheCrossingsOfTwoAndorranStreets) {
  const fs::path extract = fs::path(KV_SOURCE_DIR) / "../shared/data/osm/andorra.osm.gz";
  if (!fs::exists(extract)) GTEST_SKIP() << "no OpenStreetMap extract at " << extract;
  choose_aberdeen();
  ASSERT_FALSE(HasFatalFailure());
  // AD.IDX with CITY.IOX and CITYINDX.IOX beside the chosen map, where the geocoder looks.
  const std::string built = tool({"idx", "build", extract.string(), "AD", "."});
  ASSERT_NE(built.find("AD.IDX"), std::string::npos) << built;
  ASSERT_EQ(built.find("(exit"), std::string::npos) << built;
  std::ofstream(work_ / "ADX1.txt") << "id=ADX1\ntype=CUS\naddress[0]=TARRAGONA CORNER\n"
                                       "address[1]=AVINGUDA DE TARRAGONA\naddress[2]=@CARRER ESTEVE DOLSA PUJOL\n"
                                       "city=ANDORRA LA VELLA\nstate=AD\nplot_status=\n";
  ASSERT_EQ(tool({"rec", "put", "DEMO.ENV", "l", (work_ / "ADX1.txt").string()}), "");
  // Location > List, Find ADX1, its editor, the Information page, Geocode.
  run(script({"key Enter", "key Alt+L i", "key Alt+F", "text adx1", "key Enter", "key Enter", "key Enter", "key Alt+E",
              "screen " + out("list.scr"),
              "key Alt+G", "screen " + out("goto.scr"), "png " + out("goto.png"), "click 180 24",
              "screen " + out("back.scr"), "key Enter", "screen " + out("taken.scr"), "click 115 423",
              "key Esc", "key Alt+D x Enter"}),
      "geocode");
  ASSERT_FALSE(HasFatalFailure());
  // Both crossings offered, each with its own point; the city's point in the header.
  const std::string list = screen("list");
  EXPECT_NE(list.find("═ Address List ═"), std::string::npos) << list;
  EXPECT_NE(list.find("Address AVINGUDA DE TARRAGONA "), std::string::npos) << list;
  EXPECT_NE(list.find("║AVINGUDA DE TARRAGONA & CANDORRA LA VELLA               42.5047     1.5239   ▲║"),
            std::string::npos)
      << list;
  EXPECT_NE(list.find("║AVINGUDA DE TARRAGONA & CANDORRA LA VELLA               42.5051     1.5266   ▓║"),
            std::string::npos)
      << list;
  // Goto: the map centred on the first crossing at the close scale of a looked-at address,
  // marked there in the highlight colour, with the test map's road (42.5040 N) a little to its
  // south and its avenue (1.5350 E) beyond the view's east edge; the " View Location " window
  // stands at the top left, clear of the point.
  const Picture go = picture("goto");
  const std::uint32_t mark = go.at(kWidth / 2, kHeight / 2);
  EXPECT_NE(mark, background_);
  int n = 0, sx = 0, sy = 0;
  for (int y = kBandTop; y <= kBandBottom; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (go.at(x, y) == mark) ++n, sx += x, sy += y;
  ASSERT_GT(n, 3);
  EXPECT_NEAR(sx / n, kWidth / 2, 3);
  EXPECT_NEAR(sy / n, kHeight / 2, 3);
  EXPECT_EQ(go.count(mark, kWidth / 2 - 8, kHeight / 2 - 8, kWidth / 2 + 8, kHeight / 2 + 8), n);  // one mark
  int avenue = -1, road = -1;
  for (int x = 0; x < kWidth && avenue < 0; ++x)
    if (go.count(background_, x, kBandTop, x, kBandBottom) < (kBandBottom - kBandTop) / 2) avenue = x;
  for (int y = kBandTop; y <= kBandBottom && road < 0; ++y)
    if (go.count(background_, 0, y, kWidth - 1, y) < kWidth / 2) road = y;
  EXPECT_EQ(avenue, -1);
  EXPECT_GT(road, kHeight / 2);
  EXPECT_LT(road, kHeight / 2 + 60);
  EXPECT_NE(screen("goto").find("View Location"), std::string::npos);
  // Back in the list after the view; Enter took the first row, shown on the Information page.
  EXPECT_NE(screen("back").find("42.5047     1.5239"), std::string::npos) << screen("back");
  const std::string taken = screen("taken");
  EXPECT_NE(taken.find("Plot Type B"), std::string::npos) << taken;
  EXPECT_NE(taken.find("Latitude    42.5047"), std::string::npos) << taken;
  // OK stored it: 1.5239 E is -15239 in the desk's units (longitude positive west).
  const std::string dump = tool({"rec", "dump", "DEMO.ENV"});
  const std::size_t at = dump.find("key \"lADX1    \"");
  ASSERT_NE(at, std::string::npos) << dump;
  const std::string record = dump.substr(at, 600);
  EXPECT_NE(record.find("plot_status = 'B'"), std::string::npos) << record;
  EXPECT_NE(record.find("longitude = -15239\n"), std::string::npos) << record;
  EXPECT_NE(record.find("latitude = 425047\n"), std::string::npos) << record;
}

}  // namespace
