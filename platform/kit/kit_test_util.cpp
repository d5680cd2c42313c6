/*
 * Runs tests against a headless display: the fixture opens it before a test and closes it
 * afterwards, and the helpers feed its event queue or read back its cells, text and pixels. The
 * helpers keep no state of their own, so they need the display to be open.
 */
#include "platform/kit/kit_test_util.h"

#include <algorithm>
#include <filesystem>

#include "platform/display/keys.h"

namespace kit::test {

void Screen::SetUp() { ASSERT_TRUE(display::open(display::Backend::Headless)); }
void Screen::TearDown() { display::close(); }

// The sizes are compared before the loop, which indexes both cell arrays together.
bool Snapshot::operator==(const Snapshot& o) const {
  if (pixels != o.pixels || cells.size() != o.cells.size()) return false;
  for (std::size_t i = 0; i < cells.size(); ++i)
    if (cells[i].ch != o.cells[i].ch || cells[i].attr != o.cells[i].attr) return false;
  return true;
}

// Copies the display's buffers, so later painting leaves the snapshot as it was.
Snapshot snapshot() {
  Snapshot s;
  s.pixels.assign(display::framebuffer(), display::framebuffer() + display::kWidth * display::kHeight);
  s.cells.assign(display::cells(), display::cells() + display::kColumns * display::kRows);
  return s;
}

void screenshot(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(KV_BINARY_DIR) / "kit_screens";
  std::error_code ec;
  // The error-code overload keeps a failed directory creation from throwing and ending the test.
  std::filesystem::create_directories(dir, ec);
  display::save_png((dir / (name + ".png")).string());
}

void type(const std::string& text) {
  for (char c : text) display::push_key(key::of_char(std::uint8_t(c)));
}

// Aims inside the cell, which is 8 by 16 pixels: column 2, row 1 gives the point 19, 23. A double
// click is built by hand and followed by its release.
void click_cell(int col, int row, bool double_click) {
  const int x = col * 8 + 3, y = row * 16 + 7;
  if (!double_click) {
    display::push_click(x, y);
    return;
  }
  display::Event ev;
  ev.kind = display::EventKind::DoubleClick;
  ev.x = std::int16_t(x), ev.y = std::int16_t(y), ev.button = 1, ev.buttons = 1;
  display::push_event(ev);
  ev.kind = display::EventKind::MouseUp;
  ev.buttons = 0;
  display::push_event(ev);
}

::testing::AssertionResult line_has(int row, int col, const std::string& text) {
  const std::string line = display::screen_line(row);
  if (line.compare(std::size_t(col), text.size(), text) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "row " << row << " is \"" << line << "\", wanted \"" << text
                                       << "\" at column " << col;
}

std::string hot_letters(const std::string& text) {
  const std::string screen = display::screen_text();
  const std::size_t at = screen.rfind(text);
  if (at == std::string::npos || text.empty()) return "?";
  // Each line of the screen text takes one character more than the screen has columns, so the
  // offset is divided by that length.
  const int row = int(at / (display::kColumns + 1)), col = int(at % (display::kColumns + 1));
  const std::uint8_t plain = display::cell(col, row).attr;
  std::string lit;
  for (int i = 0; i < int(text.size()); ++i)
    if (display::cell(col + i, row).attr != plain) lit += text[std::size_t(i)];
  return lit;
}

}  // namespace kit::test
