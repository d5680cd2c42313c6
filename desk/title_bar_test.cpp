/*
 * Checks the frame around the map at two levels. The click bands and the status text are tested as
 * plain functions, without a screen. The title text needs a message library, and the last test
 * also paints on the headless display and reads characters and colours back from it.
 */
#include "desk/title_bar.h"

#include <gtest/gtest.h>

#include <cstring>

#include "mapview/map_state.h"
#include "records/env_file.h"
#include "desk/startup_state.h"
#include "desk/startup_test_util.h"

namespace {

using desk_test::line_of;

TEST(desk_title, ClickInBands) {
  const struct {
    int y, want;
  } cases[] = {{0, 1}, {31, 1}, {32, 0}, {200, 0}, {464, 0}, {465, 1}, {479, 1}};
  for (const auto& c : cases) EXPECT_EQ(app_click_in_bands(123, c.y), c.want) << c.y;
}

// Whole lines are compared, so a shift of a single column fails. The text is 75 characters long,
// with the scale right-aligned in five places: 5 tenths show as two blanks and 0.5.
TEST(desk_title, StatusText) {
  const std::string gap(23, ' ');
  const struct {
    const char *env, *route, *order;
    std::int32_t scale;
    std::string want;
  } cases[] = {
      // No route file: eight blanks after "Rou:"; 1234 tenths show as 123.4.
      {"DEMO    ", "        ", "        ", 1234,
       " Env:DEMO      Rou:          Ord:        " + gap + "Scale:123.4"},
      {"WEEK1   ", "ROUTES1 ", "ORD01   ", 5,
       " Env:WEEK1     Rou:ROUTES1   Ord:ORD01   " + gap + "Scale:  0.5"},
      // Names that end early are padded the same way.
      {"", "AB", "", 0, " Env:          Rou:AB        Ord:        " + gap + "Scale:  0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(app_status_text(c.env, c.route, c.order, c.scale), c.want);
}

class desk_title_screen : public desk_test::Desk {};

TEST_F(desk_title_screen, TitleLinePlacesItsThreeMessages) {
  // Wider than the 80-column line, so this message must be cut and the short ones must still show
  // on top of it.
  const std::string wide(85, 'W');
  const struct {
    std::string m3, m4, m7;
  } cases[] = {
      {"KARVEN", "Planning Desk", "(C)1995 Karven Sys. "},  // 20 characters, trailing blank cut
      {"K", wide, "Seven"},
  };
  for (const auto& c : cases) {
    use_messages({{3, c.m3}, {4, c.m4}, {7, c.m7}});
    const std::string t = app_title_text();
    ASSERT_EQ(t.size(), 80u);
    EXPECT_EQ(t.substr(1, c.m3.size()), c.m3);
    std::string m7 = c.m7;
    while (m7.back() == ' ') m7.pop_back();
    // The last character belongs in column 78, so the trimmed 19-character text is looked for from
    // column 60.
    EXPECT_EQ(t.substr(79 - m7.size(), m7.size()), m7);
    // Column 79 is blank unless message 4 is wide enough to fill the line.
    EXPECT_TRUE(c.m4.size() > 80 || t[79] == ' ');
    if (c.m4.size() < 40) {
      EXPECT_NE(t.find(c.m4), std::string::npos);
    }
  }
  // Message 4 centred: "Planning Desk" (13) starts at (80 - 13) / 2.
  use_messages({{3, "A"}, {4, "Planning Desk"}, {7, "B"}});
  EXPECT_EQ(app_title_text().substr(33, 13), "Planning Desk");
}

TEST_F(desk_title_screen, PromptTakesTheStatusRowAndRefreshGivesItBack) {
  use_messages({{3, "KARVEN"}, {4, "Desk"}, {7, "Y"}});
  std::memcpy(env_state().env_name, "DEMO    ", 8);
  map_state().view_scale = 1234;
  app_title_line();
  app_status_line_create();
  EXPECT_EQ(display::screen_line(0).substr(0, 8), " KARVEN ");
  EXPECT_EQ(display::screen_line(29).substr(0, 9), " Env:DEMO");
  EXPECT_EQ(display::cell(0, 29).attr, kBarColour);
  app_status_prompt(" ZOOM IN...Click ");
  EXPECT_EQ(display::screen_line(29).substr(0, 17), " ZOOM IN...Click ");
  // Columns 17 and 18 held the end of "Rou:" before, so blanks here show that the prompt replaced
  // the whole row.
  EXPECT_EQ(display::screen_line(29).substr(17, 10), std::string(10, ' '));
  EXPECT_EQ(display::cell(0, 29).attr, kPromptColour);
  app_status_refresh();
  EXPECT_EQ(display::screen_line(29).substr(0, 9), " Env:DEMO");
  EXPECT_NE(display::screen_line(29).find("Scale:123.4"), std::string::npos);
  EXPECT_EQ(display::cell(0, 29).attr, kBarColour);
}

}  // namespace
