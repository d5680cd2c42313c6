// PCX pictures: our own reader (1, 2, 4 and 8 bits per pixel, 1 to 4 planes, the 256-colour
// palette at the end of 8-bit files) and a picture window object for forms.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit/form.h"

namespace kit {

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;    // width * height colour numbers
  std::vector<std::uint32_t> palette;  // 0xRRGGBB per colour number
};

// Decodes a PCX file held in memory. False with a reason in `error` for anything it cannot read
// (short, corrupt or hostile files never read or write outside their buffers).
bool pcx_decode(const std::vector<std::uint8_t>& file, Picture& out, std::string& error);
// Reads a file of at most kMaxFileBytes; anything but a plain file is refused unread.
inline constexpr std::uintmax_t kMaxFileBytes = 32u << 20;
bool pcx_load(const std::string& host_path, Picture& out, std::string& error);

// Converts a picture for the 16-colour screen: every colour number becomes the palette register
// whose colour is nearest. Returns the converted colour numbers (0..15).
std::vector<std::uint8_t> pcx_to_screen(const Picture& p);

// A picture window shown in a field's area: the picture from its top-left corner, clipped to
// rows x cols cells, or a message when there is no picture. Without a border the message is
// centred in the area; with one (drawn around the rows x cols inside, in border_attr) the
// message stands in the top edge.
struct PictureBox : Embedded {
  int view_rows = 1, view_cols = 1;
  std::uint8_t attr = 0x1F;
  Border border = Border::None;
  std::uint8_t border_attr = 0x1F;
  std::string message;
  bool has_picture = false;
  int width = 0, height = 0;
  std::vector<std::uint8_t> screen;  // converted pixels

  PictureBox(int rows, int cols) : view_rows(rows), view_cols(cols) {}
  void set_picture(const Picture& p);
  int frame() const { return border == Border::None ? 0 : 1; }
  int rows() const override { return view_rows + 2 * frame(); }
  int cols() const override { return view_cols + 2 * frame(); }
  void paint(Form& form, int field, int screen_col, int screen_row, bool current) override;
};

}  // namespace kit
