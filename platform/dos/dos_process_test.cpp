/*
 * Checks the exit code's low byte and the break flag, which is process-wide and so is cleared
 * around its test.
 */
#include "platform/dos/dos_process.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(DosProcess, ExitStatusIsTheLowByte) {
  struct Case {
    int code, status;
  } cases[] = {{72, 72}, {78, 78}, {74, 74}, {90, 90}, {69, 69}, {99, 99}, {0, 0}, {4000, 160}};
  for (const auto& k : cases) EXPECT_EQ(dos::exit_status(k.code), k.status) << k.code;
}

TEST(DosProcess, ExitEndsWithTheLowByte) {
  // The exit runs in a child process, so the test program survives; 4000 is 15 * 256 + 160.
  EXPECT_EXIT(dos::dos_exit(4000), ::testing::ExitedWithCode(160), "");
  EXPECT_EXIT(dos::dos_exit(99), ::testing::ExitedWithCode(99), "");
}

TEST(DosProcess, BreakFlagFromSignalAndKey) {
  dos::clear_break();
  dos::install_break_handler();
  EXPECT_FALSE(dos::break_flag());
  std::raise(SIGINT);
  EXPECT_TRUE(dos::break_flag());
  std::raise(SIGINT);  // still installed after the first
  EXPECT_TRUE(dos::break_flag());
  dos::clear_break();
  EXPECT_FALSE(dos::break_flag());
  dos::signal_break();  // the window's Ctrl-C key
  EXPECT_TRUE(dos::break_flag());
  dos::clear_break();
  // Restores the default action, so Ctrl-C can end the test program again.
  std::signal(SIGINT, SIG_DFL);
}

}  // namespace
