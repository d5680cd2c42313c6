// A scratch environment for the map's tests: drive C: in a temporary directory, an open
// environment file, and records written through the typed record access (which keeps the
// coordinate index records beside them).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "mapview/map_state.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_process.h"
#include "platform/dos/dos_test_util.h"
#include "records/env_file.h"
#include "records/location_record.h"
#include "records/node_record.h"
#include "records/rec_access.h"
#include "shell/base/app_process.h"

namespace maptest {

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

}  // namespace maptest
