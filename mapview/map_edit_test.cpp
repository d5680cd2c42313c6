/*
 * Drives the map's click handlers end to end on a headless display, with record files in a
 * temporary directory. A test writes its records, queues the keystrokes the form or question will
 * read, and only then calls the handler, because the handler runs the form to its end before it
 * returns. The click point is worked out from the same view and device size that the handler is
 * given. Results are checked through return values, records read back from the file and the shared
 * map state. That state is global, so the fixture resets it before and after a test.
 */
#include "mapview/map_edit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mapview/binding/gk_binding.h"
#include "mapview/map_cache.h"
#include "mapview/map_graphics.h"
#include "mapview/map_routes.h"
#include "mapview/map_state.h"
#include "network/net_formulas.h"
#include "network/net_node.h"
#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "platform/gk/gk.h"
#include "platform/kit/form.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/map_label_list.h"
#include "records/node_record.h"
#include "records/rec_access.h"
#include "records/route_record.h"
#include "shell/browse_list.h"

namespace {

// Brings text to a fixed field width, since record fields are blank-filled and have no terminator:
// "L9" becomes "L9" and six blanks, and text longer than the width is cut.
std::string pad(const std::string& s, std::size_t w = 8) { return (s + std::string(w, ' ')).substr(0, w); }
// Queues keys ahead of the call that will read them. They are consumed in order, so the sequence
// must match the form's fields exactly.
void keys(std::initializer_list<std::uint16_t> ks) {
  for (std::uint16_t k : ks) display::push_key(k);
}
void type(const std::string& t) {
  // The cast to an unsigned byte keeps a character above 127 from being sign-extended into a
  // different key code.
  for (char c : t) display::push_key(key::of_char(std::uint8_t(c)));
}

// Default latitude of the test records, midway between the 410000 and 440000 of the view set in
// SetUp, so the records fall on the screen.
constexpr std::int32_t kLat = 425000;

struct MapEdit : ::testing::Test {
  dos::testing::TempDir dir;

  void SetUp() override {
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', dir.path()));
    ::setenv("KVDESK_PATH", "C:\\NOWHERE", 1);
    env_state() = EnvState{};
    env_grenv_defaults(env_state().grenv);
    map_state() = MapState{};
    map_edit_state() = MapEditState{};
    app_status() = 0;
    display::open(display::Backend::Headless);
    // The explicit length of 14 is needed because the bytes include zeros, and a string built from
    // the bare literal would end at the first one. The file must exist before gk_load_kernel is
    // called below.
    dir.write("AHDPLML.KRN", std::string("\x41\x48\x36\x01\0\0\x01\x88\0\0\0\0\0\0", 14));
    gk_binding_reset();
    gk::terminate();
    ASSERT_EQ(gk_load_kernel("C:\\AHDPLML.KRN"), 0);
    const gk_word mode = 3;
    gk_set_mode(mode);
    map_geo_services().straight_line_distance = [](std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
      return net_straight_line_distance(x1, y1, x2, y2, false);
    };
    // The two calls report success differently: creating returns 1, opening returns 0.
    ASSERT_EQ(env_create("C:\\T.ENV"), 1);
    ASSERT_EQ(env_open("C:\\T.ENV"), 0);
    MapState& m = map_state();
    // The longitudes the tests use, 10000 to 21000, lie inside this 0 to 30000 span, so records
    // can be clicked.
    m.view = {0, 30000, 410000, 440000};
    rec_refresh_map_params(m.view);
    map_label_list('i', 0, nullptr, nullptr);
  }
  void TearDown() override {
    // Only tests that call route() open a route file, hence the null check. Both files are closed
    // before EnvState is replaced, which would lose their handles.
    if (env_state().route_file) kf_close(env_state().route_file);
    if (env_state().file) env_close(env_state().file);
    env_state() = EnvState{};
    map_state() = MapState{};
    display::close();
    ::unsetenv("KVDESK_PATH");
  }
  // Gives the device point of a world position under the current view, so a click made there lands
  // on the record. Longitude comes first here, latitude second.
  static void screen(std::int32_t lon, std::int32_t lat, std::int16_t& sx, std::int16_t& sy) {
    const MapState& m = map_state();
    std::int32_t fx = 0, fy = 0;
    map_scale_factors(m.device_w, m.device_h, m.view, fx, fy);
    map_world_to_screen(fx, fy, m.device_w, m.device_h, m.view, lon, lat, sx, sy);
  }
  // The reverse of screen(). Tests use it to get the coordinates a click should have stored,
  // instead of fixed numbers that would depend on the device size. The view must still be the one
  // the click was made in.
  static void world(std::int16_t x, std::int16_t y, std::int32_t& lon, std::int32_t& lat) {
    const MapState& m = map_state();
    map_screen_to_world(x, y, lon, lat, m.view, m.device_w, m.device_h);
  }
  void location(const std::string& id, std::int32_t lon, const std::string& node = "", std::int32_t lat = kLat) {
    auto l = std::make_unique<LocationRecord>();
    // Blanks are the empty value of the text fields. The numeric coordinates must be set
    // afterwards, since bytes of blanks would read as a large number.
    std::memset(l.get(), ' ', sizeof *l);
    l->kind = 'l';
    std::memcpy(l->id, pad(id).data(), 8);
    std::memcpy(l->node, pad(node).data(), 8);
    l->longitude = lon;
    l->latitude = lat;
    ASSERT_EQ(rec_access('l', 'w', env_state().file, l.get(), 9, 0), 0);
  }
  // Every screen as the form reads its next input.
  std::vector<std::string> screens;
  // Types the ID of an existing record, leaves the field (the record is loaded), comes back and
  // types another ID in its place, and leaves the field again.
  void change_id_after_loading(const std::string& existing, const std::string& other) {
    // The hook runs before an input is read, so a saved screen shows the effect of the keys before
    // it. Returning false leaves the input to the form. It captures the fixture, so a test has to
    // clear it before it ends.
    kit::set_input_hook([this](const kit::Input&) {
      screens.push_back(display::screen_text());
      return false;
    });
    type(existing);
    keys({key::Tab, key::ShiftTab});
    // Eight deletes, the full width of an ID, empty the field whatever the length of the ID
    // loaded.
    for (int i = 0; i < 8; ++i) keys({key::Del});
    type(other);
    keys({key::Tab});
  }
  // The record serves as both search key and result buffer, so the ID goes in first. A result of
  // zero or below means the record was not found.
  bool get_location(const std::string& id, LocationRecord& l) {
    std::memset(&l, ' ', sizeof l);
    std::memcpy(l.id, pad(id).data(), 8);
    return rec_access('l', 'r', env_state().file, &l, 9, 9) > 0;
  }
  // Writes a node, with one link if link_to is given. The linked node need not exist yet: tests
  // write N1 with a link to N2 first and N2 after it.
  void node(const std::string& id, std::int32_t lon, const std::string& link_to = "") {
    NodeRecord n;
    std::memcpy(n.id, pad(id).data(), 8);
    net_node_defaults(n);
    n.longitude = lon;
    n.latitude = kLat;
    if (!link_to.empty()) {
      net_insert_link_slot(n, pad(link_to).data());
      // The node is new and has no other links, so the inserted one is in slot 0.
      n.links[0].distance = 10;
      n.links[0].speed = 30;
    }
    ASSERT_EQ(rec_access('n', 'w', env_state().file, &n, 9, 0), 0);
  }
  // Creates the route file with one route, R1, and leaves it open in env_state for TearDown to
  // close. A location may occur more than once among the stops.
  void route(const std::vector<std::string>& stops) {
    ASSERT_EQ(kf_create("C:\\T.ROU", 2048, 8), 0);
    env_state().route_file = kf_open("C:\\T.ROU", kKfNormal);
    // The record is written from a zeroed buffer of the largest stored size, not from the
    // RouteRecord itself.
    auto buffer = std::make_unique<std::array<std::uint8_t, kRouteStoredMax>>();
    std::memset(buffer->data(), 0, buffer->size());
    RouteRecord r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.id, "R1    ", 6);
    r.stop_count = std::int16_t(stops.size());
    for (std::size_t i = 0; i < stops.size(); ++i) {
      // The stops are visited in the order given: three stops get the sequence 0, 1, 2.
      r.sequence[i] = std::uint8_t(i);
      std::memcpy(r.stops[i].location, pad(stops[i]).data(), 8);
      std::memcpy(r.stops[i].stop_type, "S ", 2);
    }
    std::memcpy(buffer->data(), &r, sizeof r);
    ASSERT_EQ(rec_access('r', 'w', env_state().route_file, buffer->data(), 6, 0), 0);
  }
};

TEST_F(MapEdit, AddLocationWritesTheClickedPoint) {
  type("l9");
  // Three tabs lead from the ID to the first address line and six more to OK, nine in all. The
  // text is typed in lower case and expected in capitals in the record.
  for (int i = 0; i < 3; ++i) keys({key::Tab});
  type("depot east");
  for (int i = 0; i < 6; ++i) keys({key::Tab});
  keys({key::Enter});
  const std::int16_t x = 300, y = 200;
  ASSERT_EQ(map_add_location(2, x, y, map_state().view, map_state().device_w, map_state().device_h, 41, true), 1);
  LocationRecord l;
  ASSERT_TRUE(get_location("L9", l));
  std::int32_t lon = 0, lat = 0;
  world(x, y, lon, lat);
  EXPECT_EQ(l.longitude, lon);
  EXPECT_EQ(l.latitude, lat);
  EXPECT_EQ(l.plot_status, 'M');
  EXPECT_EQ(std::string(l.address[0], 10), "DEPOT EAST");
}

TEST_F(MapEdit, AddLocationOnAnExistingIdAsksBeforeMovingIt) {
  location("OLD", 10000);
  type("old");
  for (int i = 0; i < 9; ++i) keys({key::Tab});
  keys({key::Enter});  // OK
  // The question opens on Yes, so one Tab is needed to reach No. The handler then returns 0 and
  // the stored longitude stays at 10000.
  keys({key::Tab, key::Enter});  // No: the location stays where it was
  EXPECT_EQ(map_add_location(2, 300, 200, map_state().view, map_state().device_w, map_state().device_h, 41, true), 0);
  LocationRecord l;
  ASSERT_TRUE(get_location("OLD", l));
  EXPECT_EQ(l.longitude, 10000);
}

// An existing location loaded by its ID, then another ID that is no location's: a new location
// is added under it, the title says so again, and the first one is neither asked about nor
// copied.
TEST_F(MapEdit, AddLocationStartsANewRecordWhenTheIdChangesToANewOne) {
  location("OLD", 10000);
  LocationRecord old;
  ASSERT_TRUE(get_location("OLD", old));
  // Gives OLD a name, so that anything carried over into the new record would show up in NEWX's
  // address.
  std::memcpy(old.address[0], pad("OLD NAME", 32).data(), 32);
  ASSERT_EQ(rec_access('l', 'w', env_state().file, &old, 9, 0), 0);
  change_id_after_loading("old", "newx");
  // change_id_after_loading has already pressed one Tab after the new ID, so eight more make the
  // nine that reach OK.
  for (int i = 0; i < 8; ++i) keys({key::Tab});
  keys({key::Enter});  // OK
  const std::int16_t x = 300, y = 200;
  EXPECT_EQ(map_add_location(2, x, y, map_state().view, map_state().device_w, map_state().device_h, 41, true), 1);
  kit::set_input_hook(nullptr);
  ASSERT_GE(screens.size(), 5u);
  // Screens 0 to 2 precede the letters of "old", screen 3 precedes the Tab that loads the record,
  // and screen 4, taken before the Shift+Tab, is the first to show the new title.
  EXPECT_NE(screens[4].find(" Edit Existing Location "), std::string::npos);  // once OLD was loaded
  EXPECT_NE(screens.back().find(" Add Location "), std::string::npos);
  EXPECT_EQ(screens.back().find(" Edit Existing Location "), std::string::npos);
  LocationRecord l;
  ASSERT_TRUE(get_location("NEWX", l));
  EXPECT_EQ(std::string(l.address[0], 32), std::string(32, ' '));
  std::int32_t lon = 0, lat = 0;
  world(x, y, lon, lat);
  EXPECT_EQ(l.longitude, lon);
  ASSERT_TRUE(get_location("OLD", l));
  EXPECT_EQ(l.longitude, 10000);
  EXPECT_EQ(std::string(l.address[0], 8), "OLD NAME");
}

TEST_F(MapEdit, DeleteRefusesAStopOfAnyRoute) {
  location("STOP", 15000);
  location("FREE", 20000);
  route({"STOP", "STOP"});  // no route is shown: the route file still uses it
  std::int16_t sx = 0, sy = 0;
  screen(15000, kLat, sx, sy);
  // No answer is queued for this call: the refusal comes back as 0 and the record remains. FREE,
  // which is in no route, is deleted after a Yes.
  EXPECT_EQ(map_delete_location(2, sx, sy, map_state().view, map_state().device_w, map_state().device_h), 0);
  LocationRecord l;
  EXPECT_TRUE(get_location("STOP", l));
  screen(20000, kLat, sx, sy);
  keys({key::Enter});  // Yes
  EXPECT_EQ(map_delete_location(2, sx, sy, map_state().view, map_state().device_w, map_state().device_h), 1);
  EXPECT_FALSE(get_location("FREE", l));
}

TEST_F(MapEdit, MoveLocationOfAStopRedrawsItsRoute) {
  location("A", 15000);
  location("B", 20000);
  route({"A", "B", "A"});
  // The map shows the route: its display list holds A's point.
  auto list = app_new_record_list('r', 6, 0, env_state().route_file, 1500);
  // As large as the desk's route work record.
  auto work = std::make_unique<std::array<std::uint8_t, sizeof(RouteRecord)>>();
  list->record = work->data();
  list->key = reinterpret_cast<char*>(work->data());
  MapState& m = map_state();
  m.route_list = list.get();
  // The build gets a copy of the extent, so m.view, from which the click points are computed,
  // stays as it was.
  ViewExtent extent = m.view;
  ASSERT_GE(map_route_list_build(*list, m.routes, '0', extent), 0);
  ASSERT_EQ(map_route_count(m.routes), 1);
  std::int16_t sx = 0, sy = 0;
  screen(15000, kLat, sx, sy);
  // The first click only picks A and keeps it in map_edit_state; the second call moves what was
  // picked, so the order matters.
  ASSERT_EQ(map_move_location_pick(2, sx, sy, m.view, m.device_w, m.device_h), 1);
  const std::int16_t tx = 400, ty = 150;
  ASSERT_EQ(map_move_location(2, tx, ty, m.view, m.device_w, m.device_h), 1);
  std::int32_t lon = 0, lat = 0;
  world(tx, ty, lon, lat);
  // The display list is not built again by the test, so point 0, the first stop A, has the new
  // coordinates only if the move itself updated it.
  const auto points = map_route_points(m.routes, 0);
  ASSERT_FALSE(points.empty());
  EXPECT_EQ(points[0].x, lon);
  EXPECT_EQ(points[0].y, lat);
  // The global state must not keep a pointer to the list, which is freed when the test ends.
  m.route_list = nullptr;
}

TEST_F(MapEdit, AttachCollectsLocationsThenTakesTheNode) {
  location("L1", 15000);
  location("L2", 16000);
  node("N1", 20000);
  MapState& m = map_state();
  std::int16_t sx = 0, sy = 0;
  for (std::int32_t lon : {15000, 16000}) {
    screen(lon, kLat, sx, sy);
    // A click on a location only adds it to the collection, so nothing is redrawn and the result
    // is 0. The click on a node ends the command: its ID goes into the collected locations, the
    // count returns to 0 and the result is 1.
    EXPECT_EQ(map_attach_locations(2, sx, sy, m.view, m.device_w, m.device_h), 0);
  }
  EXPECT_EQ(map_edit_state().attach_count, 2);
  screen(20000, kLat, sx, sy);
  EXPECT_EQ(map_attach_locations(2, sx, sy, m.view, m.device_w, m.device_h), 1);
  LocationRecord l;
  for (const char* id : {"L1", "L2"}) {
    ASSERT_TRUE(get_location(id, l));
    EXPECT_EQ(std::string(l.node, 8), pad("N1"));
  }
  EXPECT_EQ(map_edit_state().attach_count, 0);
}

TEST_F(MapEdit, AddNodeOnAnExistingIdKeepsItsLinks) {
  node("N1", 20000, "N2");
  node("N2", 21000, "N1");
  type("n1");
  // Five tabs lead from the ID to OK. A single Enter is enough: unlike the location form's test
  // above, no answer to a question is queued.
  for (int i = 0; i < 5; ++i) keys({key::Tab});
  keys({key::Enter});
  char id[8];
  std::int16_t ox = 0, oy = 0;
  MapState& m = map_state();
  ASSERT_EQ(map_add_node(2, 250, 250, m.view, m.device_w, m.device_h, 40, id, ox, oy), 1);
  NodeRecord n;
  ASSERT_TRUE(net_read_node(env_state().file, pad("N1").data(), n));
  EXPECT_EQ(net_count_links(n), 1);  // moved, not blanked
  std::int32_t lon = 0, lat = 0;
  world(250, 250, lon, lat);
  EXPECT_EQ(n.longitude, lon);
}

TEST_F(MapEdit, AddNodeStartsANewNodeWhenTheIdChangesToANewOne) {
  node("N1", 20000, "N2");
  node("N2", 21000, "N1");
  NodeRecord n1;
  ASSERT_TRUE(net_read_node(env_state().file, pad("N1").data(), n1));
  std::memcpy(n1.name, pad("FIRST NODE", 22).data(), 22);
  ASSERT_EQ(rec_access('n', 'w', env_state().file, &n1, 9, 0), 0);
  change_id_after_loading("n1", "n9");
  // With the Tab already pressed after the new ID, these four make the five that reach OK.
  for (int i = 0; i < 4; ++i) keys({key::Tab});
  keys({key::Enter});
  char id[8];
  std::int16_t ox = 0, oy = 0;
  MapState& m = map_state();
  ASSERT_EQ(map_add_node(2, 250, 250, m.view, m.device_w, m.device_h, 40, id, ox, oy), 1);
  kit::set_input_hook(nullptr);
  ASSERT_GE(screens.size(), 5u);
  // "n1" has one letter fewer than "old", so the first screen after loading is number 3: two for
  // the letters, one before the Tab.
  EXPECT_NE(screens[3].find(" Edit Existing Node "), std::string::npos);
  EXPECT_NE(screens.back().find(" Add Node "), std::string::npos);
  EXPECT_EQ(std::string(id, 8), pad("N9"));
  NodeRecord n;
  ASSERT_TRUE(net_read_node(env_state().file, pad("N9").data(), n));
  EXPECT_EQ(std::string(n.name, 22), std::string(22, ' '));
  EXPECT_EQ(net_count_links(n), 0);
  ASSERT_TRUE(net_read_node(env_state().file, pad("N1").data(), n));
  EXPECT_EQ(n.longitude, 20000);  // not moved
  EXPECT_EQ(net_count_links(n), 1);
}

TEST_F(MapEdit, NodeIdButtonByItsHotKeyProposesAFreeId) {
  node("AD-1", 20000);
  keys({key::Tab, key::Tab, key::Tab});  // an empty ID, name and city
  // The state typed here supplies the start of the proposed ID. AD-1 is already taken, so the
  // button arrives at AD-2.
  type("ad");
  keys({key::Alt('N')});
  keys({key::Tab, key::Tab});  // from the state field on to OK
  keys({key::Enter});
  char id[8];
  std::int16_t ox = 0, oy = 0;
  MapState& m = map_state();
  ASSERT_EQ(map_add_node(2, 250, 250, m.view, m.device_w, m.device_h, 40, id, ox, oy), 1);
  EXPECT_EQ(std::string(id, 8), pad("AD-2"));
  NodeRecord n;
  ASSERT_TRUE(net_read_node(env_state().file, pad("AD-2").data(), n));
  EXPECT_EQ(std::string(n.state, 2), "AD");
}

TEST_F(MapEdit, GotoRecordCentresAndSavesTheFocalObject) {
  location("L1", 15000);
  location("NOWHERE", 0, "", 0);  // no coordinates: both are 0
  auto list = app_new_record_list('l', 8, 1, env_state().file, 10);
  LocationRecord buffer;
  std::memset(&buffer, ' ', sizeof buffer);
  buffer.kind = 'l';
  std::memcpy(buffer.id, pad("L1").data(), 8);
  // The list reads the wanted ID from this buffer, so the later cases only overwrite buffer.id and
  // call again: no coordinates gives 760, no such record gives 606.
  list->record = &buffer;
  list->key = reinterpret_cast<char*>(&buffer);
  map_goto_record(*list);
  EXPECT_EQ(app_status(), 1000);
  const ViewExtent& v = map_state().view;
  EXPECT_LE(v.x_min, 15000);
  EXPECT_GE(v.x_max, 15000);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(env_state().grenv) + grenv::kFocalLocation, 8), pad("L1"));
  std::memcpy(buffer.id, pad("NOWHERE").data(), 8);
  map_goto_record(*list);
  EXPECT_EQ(app_status(), 760);
  std::memcpy(buffer.id, pad("GONE").data(), 8);
  map_goto_record(*list);
  EXPECT_EQ(app_status(), 606);
}

}  // namespace

namespace {

TEST_F(MapEdit, ViewLocationZoomsAndOnlyReturnLeaves) {
  keys({key::Enter});                      // Zoom In
  keys({key::Esc});                        // does not leave
  keys({key::Tab, key::Tab, key::Enter});  // Return
  // The point takes latitude first, then longitude and range. The keys are queued beforehand
  // because the window keeps reading input until Return is pressed.
  map_view_location(MapShownPoint{kLat, 15000, 200});
  const ViewExtent& v = map_state().view;
  EXPECT_LE(v.x_min, 15000);
  EXPECT_GE(v.x_max, 15000);
  const ViewExtent& home = map_state().reset_view;
  EXPECT_LT(v.x_max - v.x_min, home.x_max - home.x_min);  // zoomed in from the home view
}

}  // namespace
