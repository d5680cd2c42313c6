// The main of every GoogleTest executable: gtest's own, plus a listener that puts the
// process-wide state back after each test, so no test depends on what an earlier one changed.
#include <gtest/gtest.h>

#include <memory>

#include "platform/dos/dos_test_util.h"

namespace {

class RestoreProcessState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    before_ = std::make_unique<dos::testing::ProcessState>();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (before_) before_->restore();
    before_.reset();
  }
  std::unique_ptr<dos::testing::ProcessState> before_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new RestoreProcessState);
  return RUN_ALL_TESTS();
}
