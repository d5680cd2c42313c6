/*
 * Checks the parts of the list window that need no screen: turning Alt keys into button codes, and
 * copying marks out and back. The marks test gives the window a smaller list than the program's,
 * so one setup covers both taking the marks and cutting them to the room there is.
 */
#include "shell/lst_window.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/display/keys.h"

namespace {

constexpr LstButton kButtons[] = {
    {24, 44, " Reports ", 3, "Reports", 214, 'P'},
    {24, 65, " Cancel ", -1, "Cancel", 0, 0},
};
constexpr LstWindow kWindow{" Test List ", 1, "\nID", kButtons};

TEST(ListWindow, AltKeysSendTheirButtonsCodes) {
  // A is found in the common row and P in the window's own table.
  EXPECT_EQ(lst_exit_code(kWindow, key::Alt('A')), 200);
  EXPECT_EQ(lst_exit_code(kWindow, key::Alt('P')), 214);
  EXPECT_EQ(lst_exit_code(kWindow, key::Alt('E')), key::Alt('E'));  // no button's
  EXPECT_EQ(lst_exit_code(kWindow, 1), 1);
  EXPECT_EQ(lst_exit_code(kWindow, 0), 0);
}

TEST(ListWindow, TheProgramsMarksTakeTheWindowsOnlyAfterAnExitOtherThanCancel) {
  auto program = app_new_record_list('r', 6, 0, nullptr, 10);
  std::memcpy(program->ids, "R1    ", 6);
  program->ids_used = 6;
  program->mode = kListMarked;
  auto window = app_new_record_list('r', 6, 0, nullptr, 1);  // room for one ID only
  lst_copy_marks(*window, *program);
  EXPECT_TRUE(lst_same_marks(*window, *program));
  EXPECT_FALSE(lst_marks_back(*program, *window, 1));  // unchanged: nothing to take

  std::memcpy(window->ids, "R2    ", 6);
  // Exit code 0 must keep R1 even though the window now holds R2.
  EXPECT_FALSE(lst_marks_back(*program, *window, 0));
  EXPECT_EQ(std::string(program->ids, 6), "R1    ");
  EXPECT_TRUE(lst_marks_back(*program, *window, 1));
  EXPECT_EQ(std::string(program->ids, 6), "R2    ");

  // A copy never passes the room of the list it goes into.
  std::memcpy(program->ids, "R1    R2    ", 12);
  program->ids_used = 12;
  // Twelve bytes go into room for six, so one ID is left.
  lst_copy_marks(*window, *program);
  EXPECT_EQ(window->ids_used, 6);
}

}  // namespace
