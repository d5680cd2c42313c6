/*
 * Sends report requests through a real environment file in a temporary directory and reads the
 * stored records back byte by byte. The fixture opens a new environment for each test and replaces
 * the program switch with a counter, so a test can see both what was written and whether the
 * switch happened. The offsets checked are those of the packed request structs, and a change of
 * layout must be followed here.
 */
#include "records/report_request.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "records/env_file.h"

namespace {

int g_switches = 0;
std::int16_t g_next = 0;
// Unlike the real switch this one returns, so the request's status can be checked. The hook is a
// plain function pointer and cannot capture, hence the counters outside the fixture.
void count_switch(std::int16_t next, const PstListView&) {
  ++g_switches;
  g_next = next;
}

struct RequestTest : ::testing::Test {
  dos::testing::TempDir dir;
  void SetUp() override {
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', dir.path()));
    env_state() = EnvState{};
    ASSERT_EQ(env_create("C:\\REP.ENV"), 1);
    ASSERT_EQ(env_open("C:\\REP.ENV"), 0);
    std::memcpy(env_state().route_name, "WEEK1   ", 8);
    rpt_request_hooks().switch_program = count_switch;
    g_switches = 0;
    g_next = 0;
  }
  void TearDown() override {
    // The handle is null when SetUp stopped before the open, since TearDown still runs then.
    // Closing here comes before dir is destroyed.
    if (env_state().file != nullptr) kf_close(env_state().file);
    env_state() = EnvState{};
    rpt_request_hooks() = ReportRequestHooks{};
  }
  // The stored record under `key`, empty when there is none.
  std::string stored(const char* key) const {
    std::vector<char> buf(kKfMaxRecord);
    // The read takes its key from the start of the buffer it fills.
    std::memcpy(buf.data(), key, 8);
    std::int16_t n = kf_read(env_state().file, buf.data(), buf.size(), 8, 8);
    return n > 0 ? std::string(buf.data(), static_cast<std::size_t>(n)) : std::string();
  }
};

std::string ids_of(int count, int width) {
  std::string s;
  for (int i = 1; i <= count; ++i) {
    std::string id = "R" + std::to_string(i);
    id.resize(static_cast<std::size_t>(width), ' ');
    s += id;
  }
  return s;
}

PstListView list_of(char kind, const std::string& ids, int id_len) {
  PstListView l;
  l.kind = kind;
  l.id_len = static_cast<std::int16_t>(id_len);
  // The span does not copy, so the caller's string must outlive the list; that is why even an
  // empty list is a named variable.
  l.ids = std::span(reinterpret_cast<const std::uint8_t*>(ids.data()), ids.size());
  return l;
}

TEST_F(RequestTest, RouteReportWithoutMarksCarriesTheFileName) {
  std::string none;
  EXPECT_EQ(rpt_request_route_report(list_of('r', none, 6)), kStatusRouteReport);
  EXPECT_EQ(g_switches, 1);
  EXPECT_EQ(g_next, 'N');
  // The 26 'N's are the flag and the 25 selection characters; the 72 blanks are the twelve unused
  // route IDs of 6 characters.
  std::string want = "comrptr " + std::string(26, 'N') + "WEEK1   " + std::string(88, ' ') +
                     std::string(72, ' ') + "P" + std::string(8, ' ');
  EXPECT_EQ(stored("comrptr "), want);
}

TEST_F(RequestTest, RouteReportTakesAtMostTwelveRoutes) {
  std::string twelve = ids_of(12, 6);
  EXPECT_EQ(rpt_request_route_report(list_of('r', twelve, 6)), kStatusRouteReport);
  std::string rec = stored("comrptr ");
  ASSERT_EQ(rec.size(), 211u);
  EXPECT_EQ(rec.substr(130, 72), twelve);
  EXPECT_EQ(g_switches, 1);

  // Removes the first request, so that an empty read below proves the refused one wrote nothing.
  kf_erase(env_state().file, "comrptr ", 8);
  std::string thirteen = ids_of(13, 6);
  EXPECT_EQ(rpt_request_route_report(list_of('r', thirteen, 6)), kStatusTooManyRoutes);
  EXPECT_EQ(stored("comrptr "), "");
  EXPECT_EQ(g_switches, 1);
}

TEST_F(RequestTest, LocationReportHandsOverTheMarkedIds) {
  std::string five = ids_of(5, 8);
  EXPECT_EQ(rpt_request_list_report(list_of('l', five, 8)), kStatusEnvReport);
  EXPECT_EQ(g_switches, 1);
  std::string rec = stored("comrpte ");
  ASSERT_EQ(rec.size(), 52u);
  EXPECT_EQ(rec[34], 'N');
  EXPECT_EQ(rec[35], 'Y');
  // Five IDs of 8 characters make 40 bytes, 0x28 with the low byte first.
  EXPECT_EQ(rec.substr(36, 4), std::string("\x28\0\0\0", 4));
  EXPECT_EQ(rec.substr(40, 2), std::string("\x08\0", 2));
  EXPECT_EQ(rec[42], 'P');
  EXPECT_EQ(stored("comrptl "), "comrptl " + five);
}

TEST_F(RequestTest, LaterReportsKeepTheSelectionButNotAnOldList) {
  // The report writer left the user's selection in the stored request.
  std::string five = ids_of(5, 8);
  ASSERT_EQ(rpt_request_list_report(list_of('l', five, 8)), kStatusEnvReport);
  std::string rec = stored("comrpte ");
  // Offset 8 is the flag and offset 12 the fourth selection character.
  rec[8] = 'Y';
  rec[12] = 'Y';
  ASSERT_EQ(kf_write(env_state().file, rec.data(), 8, 52), 0);

  // A node report: the location flag of the earlier request does not stay on.
  std::string nodes = ids_of(2, 8);
  ASSERT_EQ(rpt_request_list_report(list_of('n', nodes, 8)), kStatusEnvReport);
  rec = stored("comrpte ");
  EXPECT_EQ(rec[8], 'Y');
  EXPECT_EQ(rec[12], 'Y');
  EXPECT_EQ(rec[34], 'Y');
  EXPECT_EQ(rec[35], 'N');
  EXPECT_EQ(stored("comrptl "), "comrptl " + nodes);

  // No marks: no list is handed over at all.
  std::string none;
  ASSERT_EQ(rpt_request_list_report(list_of('l', none, 8)), kStatusEnvReport);
  rec = stored("comrpte ");
  EXPECT_EQ(rec[12], 'Y');
  // Both list flags, then the four-byte length and the two-byte ID length, all reset.
  EXPECT_EQ(rec.substr(34, 8), std::string("NN\0\0\0\0\0\0", 8));
  EXPECT_EQ(stored("comrptl "), "");
  EXPECT_EQ(g_switches, 3);
}

TEST_F(RequestTest, WriteFailureStopsTheSwitch) {
  kf_close(env_state().file);
  // Opened read-only, the file makes every write fail. The new handle goes into the shared state,
  // where TearDown closes it.
  env_state().file = kf_open("C:\\REP.ENV", kKfReadOnly);
  ASSERT_NE(env_state().file, nullptr);
  std::string ids = ids_of(3, 6);
  EXPECT_EQ(rpt_request_route_report(list_of('r', ids, 6)), kStatusWriteFailed);
  EXPECT_EQ(rpt_request_list_report(list_of('l', ids, 6)), kStatusWriteFailed);
  std::string none;
  // Without IDs no list record is written, so here the failure comes from writing the request
  // itself.
  EXPECT_EQ(rpt_request_list_report(list_of('n', none, 8)), kStatusWriteFailed);
  EXPECT_EQ(g_switches, 0);
}

}  // namespace
