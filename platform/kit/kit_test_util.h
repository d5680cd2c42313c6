// Shared pieces of the kit's tests: a fresh headless screen per test, screen snapshots and
// pictures for a person to look at.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/display.h"

namespace kit::test {

class Screen : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// Framebuffer and cells, for byte-for-byte comparison.
struct Snapshot {
  std::vector<std::uint8_t> pixels;
  std::vector<display::Cell> cells;
  bool operator==(const Snapshot& o) const;
};
Snapshot snapshot();

// Writes the screen as <binary dir>/kit_screens/<name>.png (saving may be unavailable).
void screenshot(const std::string& name);
// Keys for each character of a text.
void type(const std::string& text);
// A left click on a text cell.
void click_cell(int col, int row, bool double_click = false);
// Does the screen line hold the text at the column?
::testing::AssertionResult line_has(int row, int col, const std::string& text);
// The characters of the last place the screen shows `text` (buttons stand below the labels)
// that are drawn in another colour than the text's first cell: a button's hot letter ("?" when
// the screen does not show it).
std::string hot_letters(const std::string& text);

}  // namespace kit::test
