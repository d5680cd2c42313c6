/*
 * Exercises the process services through their public calls, with small functions standing in for
 * the display hooks. State behind those calls is shared by the whole program, so tests that
 * register a hook clear it again, and the break test resets the status and the signal action. The
 * fatal exits run as death tests in a child process, so neither the exit nor the guard it sets
 * reaches the other tests.
 */
#include "process/app_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"

#if defined(__SANITIZE_ADDRESS__)
// An impossible request must come back as a null block, as the C heap gives it, so the
// program's own failure path can be tested.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

TEST(TxtRtrim, Cases) {
  struct Case {
    const char* field;
    int length;
    int result;
  } cases[] = {
      {"AB  ", 4, 2}, {"ABCD", 4, 4}, {"    ", 4, 0}, {"A B ", 4, 3}, {"AB  XY", 4, 2}, {"", 0, 0},
  };
  for (const auto& k : cases) {
    char buf[16];
    // The 'Z' filling leaves no NUL after the field, so the one checked below must come from
    // txt_rtrim. In "AB  XY" only the first 4 characters count, and the blanks before X are cut.
    std::memset(buf, 'Z', sizeof buf);
    std::memcpy(buf, k.field, std::strlen(k.field));
    EXPECT_EQ(txt_rtrim(buf, k.length), k.result) << k.field;
    EXPECT_EQ(buf[k.result], '\0') << k.field;
    EXPECT_EQ(std::string(buf), std::string(k.field, static_cast<std::size_t>(k.result)));
  }
}

int compare_int(const void* key, const void* element) {
  const int a = *static_cast<const int*>(key), b = *static_cast<const int*>(element);
  return a < b ? -1 : a > b ? 1 : 0;
}

TEST(AppBsearch, MatchesAndInsertionPoints) {
  const int values[] = {10, 20, 30, 40, 50};
  // A miss gives the place to insert: 25 goes to 2, before 30, and 55 goes to 5, one past the end.
  // A count of 0 gives position 0 without a compare.
  struct Case {
    int key, count, found, position;
  } cases[] = {
      {30, 5, 1, 2}, {10, 5, 1, 0}, {50, 5, 1, 4}, {5, 5, 0, 0},  {25, 5, 0, 2},
      {55, 5, 0, 5}, {10, 0, 0, 0}, {10, 1, 1, 0}, {15, 1, 0, 1}, {40, 4, 1, 3},
  };
  for (const auto& k : cases) {
    int pos = -1;
    EXPECT_EQ(app_bsearch(&k.key, values, k.count, sizeof(int), compare_int, &pos), k.found)
        << k.key << "/" << k.count;
    EXPECT_EQ(pos, k.position) << k.key << "/" << k.count;
  }
}

// C: is mapped to a temporary directory with lower-case names, so the upper case expected below
// must come from the function.
class AppDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', c.path()));
    ASSERT_TRUE(dos::set_current_drive('C'));
    c.mkdir("routes/week");
  }
  dos::testing::TempDir c;
};

TEST_F(AppDirectoryTest, CurrentDirectoryText) {
  char out[68];
  EXPECT_EQ(app_current_directory(out), 0);
  EXPECT_STREQ(out, "C:");
  ASSERT_TRUE(dos::change_directory("routes\\week"));
  EXPECT_EQ(app_current_directory(out), 0);
  EXPECT_STREQ(out, "C:\\ROUTES\\WEEK");

  // The deepest directory DOS keeps still fits the 68-character buffer.
  std::string deep, host;
  // Seven rounds of 9 characters make exactly 63; with "C:" the text is 65 long.
  while (deep.size() + 9 <= 63) {
    deep += "\\DIR12345";
    host += "/dir12345";
  }
  // The eighth level does exist on the host, so the refusal below is due to its length and not to
  // a missing directory. substr(1) drops the leading slash and keeps the path relative.
  c.mkdir(host.substr(1) + "/dir12345");
  ASSERT_TRUE(dos::change_directory(deep));
  EXPECT_FALSE(dos::change_directory(deep + "\\DIR12345"));
  EXPECT_EQ(app_current_directory(out), 0);
  EXPECT_EQ(std::string(out), "C:" + deep);
}

TEST(AppBreak, SignalBecomesStatus900AtThePoll) {
  app_install_break_handler();
  app_status() = 0;
  app_poll_break();
  EXPECT_EQ(app_status(), 0);
  // raise returns only after the handler has run, so the flag can be checked at once.
  std::raise(SIGINT);
  EXPECT_EQ(app_break_flag(), 1);
  EXPECT_EQ(app_status(), 0);  // the handler never touches the status
  app_poll_break();
  EXPECT_EQ(app_status(), 900);
  EXPECT_EQ(app_break_flag(), 0);
  app_status() = 0;
  std::raise(SIGINT);  // still installed
  app_poll_break();
  EXPECT_EQ(app_status(), 900);
  app_install_break_handler();
  app_set_break_flag(1);
  app_install_break_handler();  // installing again clears the flag
  EXPECT_EQ(app_break_flag(), 0);
  app_status() = 0;
  // Gives Ctrl-C its default action back for the tests that follow.
  std::signal(SIGINT, SIG_DFL);
}

bool key_waiting() { return true; }

TEST(AppBreak, WaitingKeyWritesCarriageReturn) {
  app_set_key_waiting_hook(key_waiting);
  ::testing::internal::CaptureStdout();
  app_poll_break();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\r");
  app_set_key_waiting_hook(nullptr);
}

// The hook is a plain function pointer and can carry no state, so what it receives is recorded in
// globals. -1 is a value the test's call cannot produce.
int cursor_row0 = -1, cursor_col0 = -1;
void record_cursor(int r, int c) {
  cursor_row0 = r;
  cursor_col0 = c;
}

TEST(AppTextCursor, ZeroBasedToTheScreen) {
  app_set_text_cursor_hook(record_cursor);
  app_set_text_cursor(5, 10);
  EXPECT_EQ(cursor_row0, 4);
  EXPECT_EQ(cursor_col0, 9);
  int r, c;
  app_text_cursor(r, c);
  EXPECT_EQ(r, 5);
  EXPECT_EQ(c, 10);
  app_set_text_cursor_hook(nullptr);
}

// Writes to stderr like the fatal message, so the expected text also proves that the reset comes
// first.
void text_screen() { std::fputs("[text screen]\n", stderr); }

// The parent sees only the low byte of exit code 4000: 4000 - 15 * 256 = 160.
TEST(AppFatalExitDeathTest, MessageAndStatus160) {
  app_set_text_screen_hook(text_screen);
  EXPECT_EXIT(app_fatal_exit("(4014) ENVIRONMENT FILE COULD NOT BE OPENED"),
              ::testing::ExitedWithCode(160),
              "\\[text screen\\]\n\\(4014\\) ENVIRONMENT FILE COULD NOT BE OPENED\n");
  app_set_text_screen_hook(nullptr);
}

TEST(AppFatalExitDeathTest, AllocationFailureIsFatal) {
  // About 281 terabytes, which fits in 64 bits without wrapping but not in the heap.
  EXPECT_EXIT(mem_halloc_or_exit(0xFFFFFFFFu, 0xFFFF), ::testing::ExitedWithCode(160),
              "\\(4004\\) Memory allocation error\n");
  // A request for 0 bytes must still give a block that can be freed.
  void* small = mem_alloc_or_exit(0);
  void* big = mem_halloc_or_exit(100000, 4);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(big, nullptr);
  // The last byte of 100000 * 4; a size cut to 16 bits would give a block far too short for this
  // write.
  static_cast<char*>(big)[399999] = 1;
  std::free(small);
  std::free(big);
}

}  // namespace
