// A scratch environment for the map's tests: drive C: in a temporary directory, an open
// environment file, and records written through the typed record access (which keeps the
// coordinate index records beside them).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mapview/binding/gk_binding.h"
#include "mapview/map_graphics.h"
#include "mapview/map_state.h"
#include "platform/display/display.h"
#include "platform/gk/gk.h"
#include "records/map_label_list.h"
#include "shell/msg_library.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_process.h"
#include "platform/dos/dos_test_util.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/node_record.h"
#include "records/rec_access.h"
#include "process/app_process.h"

namespace maptest {

// With KV_TEST_FRAMES=DIR a map test's last screen is written to DIR/<suite>.<test>.fb (its
// fixture's TearDown calls this), so the pictures of two builds of the drawing code can be
// compared byte for byte.
inline void save_frame() {
  const char* dir = std::getenv("KV_TEST_FRAMES");
  const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
  if (dir == nullptr || dir[0] == '\0' || t == nullptr) return;
  std::string name = std::string(t->test_suite_name()) + "." + t->name();
  for (char& c : name)
    if (c == '/') c = '_';
  if (std::FILE* f = std::fopen((std::string(dir) + "/" + name + ".fb").c_str(), "wb")) {
    std::fwrite(display::framebuffer(), 1, static_cast<std::size_t>(display::kWidth) * display::kHeight, f);
    std::fclose(f);
  }
}

inline std::string pad(const std::string& s, std::size_t w = 8) { return (s + std::string(w, ' ')).substr(0, w); }

inline NodeRecord node(const std::string& id, std::int32_t lon, std::int32_t lat) {
  NodeRecord n;
  std::memset(&n, ' ', sizeof n);
  n.kind = 'n';
  std::memcpy(n.id, pad(id).data(), 8);
  n.longitude = lon;
  n.latitude = lat;
  for (LinkSlot& s : n.links) {
    s.distance = s.state_cross = s.speed = s.toll = 0;
    s.reserved0 = 0;
  }
  return n;
}

// Appends a slot (callers add them in to-node order).
inline LinkSlot& link(NodeRecord& n, const std::string& to, char road_type = ' ', char link_type = '1',
                      std::int16_t distance = 10, const std::string& name = "") {
  for (LinkSlot& s : n.links) {
    if (s.to_node[0] != ' ') continue;
    std::memcpy(s.to_node, pad(to).data(), 8);
    s.road_type = road_type;
    s.link_type = link_type;
    s.distance = distance;
    s.speed = 30;
    std::memcpy(s.name, pad(name, 20).data(), 20);
    return s;
  }
  ADD_FAILURE() << "node full";
  return n.links[0];
}

inline LocationRecord location(const std::string& id, std::int32_t lon, std::int32_t lat,
                               const std::string& node_id = "", const std::string& type = "CUS") {
  LocationRecord l;
  std::memset(&l, ' ', sizeof l);
  l.kind = 'l';
  std::memcpy(l.id, pad(id).data(), 8);
  std::memcpy(l.type, pad(type, 3).data(), 3);
  std::memcpy(l.address[0], pad("NAME " + id, 32).data(), 32);
  std::memcpy(l.city, pad("CITY " + id, 16).data(), 16);
  std::memcpy(l.node, pad(node_id).data(), 8);
  l.east_offset = l.north_offset = 0;
  l.longitude = lon;
  l.latitude = lat;
  return l;
}

class Environment : public ::testing::Test {
 protected:
  dos::testing::TempDir dir;
  void SetUp() override {
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', dir.path()));
    ::setenv("KVDESK_PATH", "C:\\NOWHERE", 1);
    env_state() = EnvState{};
    env_grenv_defaults(env_state().grenv);
    map_state() = MapState{};
    app_status() = 0;
    dos::clear_break();
    ASSERT_EQ(env_create("C:\\T.ENV"), 1);
    ASSERT_EQ(env_open("C:\\T.ENV"), 0);
  }
  void TearDown() override {
    if (env_state().file != nullptr) env_close(env_state().file);
    env_state() = EnvState{};
    map_state() = MapState{};
    ::unsetenv("KVDESK_PATH");
    dos::clear_break();
    app_status() = 0;
  }
  static void put(NodeRecord n) { ASSERT_EQ(rec_access('n', 'w', env_state().file, &n, 9, 0), 0); }
  static void put(LocationRecord l) { ASSERT_EQ(rec_access('l', 'w', env_state().file, &l, 9, 0), 0); }
};

// The environment with the headless screen, the kernel loaded, the program's palette and the
// symbols of the program data's definition library; a view of 16 world units a pixel, so test
// points are placed on exact pixels.
class Screen : public Environment {
 protected:
  static constexpr std::int16_t kW = 640, kH = 480;
  static constexpr ViewExtent kView{100000, 100000 + 640 * 16, 400000, 400000 + 480 * 16};
  static std::int32_t lon(int sx) { return kView.x_min + (kW - sx) * 16; }
  static std::int32_t lat(int sy) { return kView.y_min + (kH - sy) * 16; }
  void SetUp() override {
    Environment::SetUp();
    ASSERT_TRUE(dos::set_drive('D', KV_PROGDATA_DIR));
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
    map_load_symbols(m.styles.size_class, m.icons);
    map_label_list('i', 0, nullptr, nullptr);
  }
  void TearDown() override {
    maptest::save_frame();
    map_state() = MapState{};
    msg_library_open_close("");
    gk_binding_reset();
    display::close();
    Environment::TearDown();
  }
  static void only(std::initializer_list<Layer> layers) {
    LayerFlags& f = map_state().layers;
    f = LayerFlags{};
    for (Layer l : layers) f[l] = 1;
  }
  static int count(std::uint8_t colour, int x0 = 0, int y0 = 0, int x1 = kW - 1, int y1 = kH - 1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += display::pixel(x, y) == colour;
    return n;
  }
};

}  // namespace maptest
