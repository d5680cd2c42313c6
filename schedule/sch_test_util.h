// Shared pieces of the scheduling tests: an environment with locations (routes/route_test_util.h),
// the engine's state reset around each test, a run of the window engine, its lists read back,
// a table of legs in place of the street network, a chain of three nodes where the street
// network is wanted, and the messages the engine showed.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "records/node_record.h"
#include "records/rec_state.h"
#include "routes/route_test_util.h"
#include "schedule/arrival_intervals.h"
#include "schedule/sch_state.h"

namespace sch_test {

inline constexpr std::int16_t kMonday = 14002;  // day number with remainder 2: a Monday

inline std::vector<int>& shown() {
  static std::vector<int> v;
  return v;
}

// Time zones of the tests: EST 0, CST -60 (an hour behind), PST -180.
inline bool zones(const char z[3], std::int16_t* minutes) {
  const std::string code(z, 3);
  if (code == "EST") return *minutes = 0, true;
  if (code == "CST") return *minutes = -60, true;
  if (code == "PST") return *minutes = -180, true;
  return false;
}

// Every leg takes `minutes` and `tenths` tenths of a mile, in place of the street network.
inline void even_legs(int minutes = 40, int tenths = 100) {
  sch_state().hooks.legs = [minutes, tenths](const RecalcStopRecord&, const RecalcStopRecord&, std::uint16_t& d,
                                             std::int16_t& m) {
    m = std::int16_t(minutes);
    d = std::uint16_t(tenths);
    return 0;
  };
}

class SchFixture : public route_test::EnvFixture {
 protected:
  void SetUp() override {
    EnvFixture::SetUp();
    reset();
    SchHooks& h = sch_state().hooks;
    h.show_message = [](int n) { shown().push_back(n); };
    h.show_note = [](int a, int b) {
      shown().push_back(a);
      shown().push_back(b);
    };
  }
  void TearDown() override {
    reset();
    EnvFixture::TearDown();
  }
  static void reset() {
    sch_state().hooks = SchHooks{};
    sch_work_reset();
    sch_state().templates.clear();
    sch_state().week = PlanningWeek{};
    rec_state().time_zone_lookup = nullptr;
    sch_read_router_request();
    shown().clear();
  }
  // Legs between location IDs (both directions), minutes and tenths.
  void legs(std::map<std::pair<std::string, std::string>, std::pair<int, int>> table) {
    sch_state().hooks.legs = [table](const RecalcStopRecord& a, const RecalcStopRecord& b, std::uint16_t& d,
                                     std::int16_t& m) {
      auto trim = [](const char* p) {
        std::string s(p, 8);
        return s.substr(0, s.find_last_not_of(' ') + 1);
      };
      auto it = table.find({trim(a.location), trim(b.location)});
      if (it == table.end()) it = table.find({trim(b.location), trim(a.location)});
      if (it == table.end()) return 1;
      m = std::int16_t(it->second.first);
      d = std::uint16_t(it->second.second);
      return 0;
    };
  }
  std::int16_t run(RouteRecord& r, bool soft = false) {
    for (RecalcStopRecord& s : stops_) sch_blank_stop_work(s);
    ctx_ = RecalcContext{&r, &location_, stops_};
    return sch_windows_run(ctx_, soft);
  }
  // Nodes N1 - N2 - N3 west to east in the environment file, two-way links of 1.0 and 2.0 units
  // at 30 per hour.
  static void node_chain() {
    const char* ids[] = {"N1", "N2", "N3"};
    for (int i = 0; i < 3; ++i) {
      NodeRecord n;
      std::memset(&n, ' ', sizeof n);
      n.kind = 'n';
      std::memcpy(n.id, route_test::pad(ids[i], 8).data(), 8);
      n.longitude = 800000 - 100 * i;
      n.latitude = 400000;
      int k = 0;
      for (int j : {i - 1, i + 1}) {
        if (j < 0 || j > 2) continue;
        LinkSlot& s = n.links[k++];
        s.road_type = ' ';
        s.distance = std::int16_t(10 * (std::min(i, j) + 1));
        s.state_cross = 0;
        s.speed = 30;
        s.toll = 0;
        std::memcpy(s.to_node, route_test::pad(ids[j], 8).data(), 8);
        s.link_type = ' ';
      }
      ASSERT_EQ(rec_access('n', 'w', env_state().file, &n, 9, 0), 0);
    }
  }
  // The allowed arrival intervals of the stop at a position.
  static std::vector<std::pair<int, int>> at(const RouteRecord& r, int position) {
    std::vector<std::pair<int, int>> v;
    const std::uint8_t slot = rte_slot_at(r, position);
    if (slot == kRteFree) return v;
    for (const ArrivalInterval* x = sch_state().entries[slot].intervals; x != nullptr; x = x->next)
      v.emplace_back(x->lo, x->hi);
    return v;
  }
  RecalcStopRecord stops_[kRouteStops];
  LocationRecord location_;
  RecalcContext ctx_;
};

using Intervals = std::vector<std::pair<int, int>>;

}  // namespace sch_test
