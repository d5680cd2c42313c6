// Test helpers for the message library: a small definition library on a scratch drive.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "records/kf.h"
#include "shell/msg_catalogue.h"
#include "shell/msg_library.h"

namespace msgtest {

// Drive T: holds TEST.LIB built from the messages given; raw records (any key and length) can
// be added beside them.
class MsgLib : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KVDESK_FSYNC", "0", 1);
    ASSERT_TRUE(dos::set_drive('T', dir_.path()));
  }
  void TearDown() override {
    msg_library_open_close("");
    dos::remove_drive('T');
  }
  std::string host() const { return dir_.path() + "/TEST.LIB"; }
  void build(const std::vector<MsgEntry>& entries,
             const std::vector<std::string>& raw_records = {}) {
    ASSERT_EQ(msg_catalogue_build(entries, host()), "");
    if (!raw_records.empty()) {
      KeyedFile* f = kf_open_host(host().c_str(), kKfNormal);
      ASSERT_NE(f, nullptr);
      for (const std::string& r : raw_records) {
        ASSERT_GE(kf_write(f, r.data(), 8, static_cast<int>(r.size())), 0);
      }
      ASSERT_GE(kf_close(f), 0);
    }
    msg_library_open_close("T:\\TEST.LIB");
  }
  static std::string text(int number, int width) {
    std::string out(static_cast<std::size_t>(width), '?');
    msg_text(number, out.data(), width);
    return out;
  }
  dos::testing::TempDir dir_;
};

}  // namespace msgtest
