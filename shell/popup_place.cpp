#include "shell/popup_place.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/display/display.h"
#include "platform/kit/font.h"

namespace {

constexpr int cw = kit::kCharWidth, ch = kit::kCharHeight;
constexpr int DW = display::kWidth, DH = display::kHeight;

int border_w(const kit::Window& w) { return (w.outer_cols() - w.cols) * cw; }
int border_h(const kit::Window& w) { return (w.outer_rows() - w.rows) * ch; }

int content_rows(const kit::Form& f) { return std::max({f.rows, f.field_rows, 1}); }
int content_cols(const kit::Form& f) { return std::max(f.cols, 1); }

// Wraps the literal lines of a text pop-up at blanks to `width` columns.
void reflow(kit::Form& f, int width) {
  if (width < 1 || f.field_count() > 0) return;
  std::vector<std::string> out;
  std::vector<std::vector<std::uint8_t>> attrs;
  for (std::size_t r = 0; r < f.lines.size(); ++r) {
    std::string line = f.lines[r];
    const std::uint8_t a = f.attrs[r].empty() ? 0 : f.attrs[r][0];
    do {
      std::size_t cut = line.size();
      if (int(cut) > width) {
        cut = line.rfind(' ', std::size_t(width));
        if (cut == std::string::npos || cut == 0) cut = std::size_t(width);
      }
      out.push_back(line.substr(0, cut));
      attrs.emplace_back(out.back().size(), a);
      line = cut < line.size() ? line.substr(line[cut] == ' ' ? cut + 1 : cut) : "";
    } while (!line.empty());
  }
  f.lines = out, f.attrs = attrs;
  f.rows = std::max(1, int(out.size()));
  f.cols = 0;
  for (const auto& l : out) f.cols = std::max(f.cols, int(l.size()));
}

}  // namespace

int dlg_place_popup(PopupStyle* style, const char* title, kit::Form& form, int flags) {
  const PopupStyle st = style ? *style : PopupStyle{};
  kit::Window& w = form.win;
  const bool title_later = w.border == kit::Border::TitlePrompt;
  const std::string t = title ? title : "";
  int W = st.width, H = st.height, X = st.x, Y = st.y;
  if (W == 0) W = -1;
  // 1. Text pop-ups are fitted to the available width.
  if (flags & popup_flag::TextFit) {
    int avail = W > 0 ? W - border_w(w) : (X > 0 && X < DW) ? DW - X : content_cols(form) * cw;
    const int line = std::min(avail / cw, (DW - border_w(w)) / cw);
    reflow(form, line);
    if (flags & popup_flag::KeepWidth) W = avail + border_w(w);
  }
  // 2. The title of ordinary borders is set now.
  if (!title_later && title) w.title = t;
  // 3. Size.
  int width = W < 0 ? content_cols(form) * cw + border_w(w) : W;
  int height = H < 0 ? content_rows(form) * ch + border_h(w) : H;
  const bool keep = flags & popup_flag::OnDisplay;
  auto fit = [&] {
    const int bw = border_w(w), bh = border_h(w);
    if (!t.empty() && (width - bw) / cw < int(t.size()) + 1) width = (int(t.size()) + 2) * cw + bw;
    auto axis = [keep](int& pos, int& size, int room, int requested, int border) {
      if (pos < 0) pos = std::max(0, (room - size) / 2);
      if (pos + size > room && keep) pos = std::max(0, room - size);
      if (pos + size > room && pos < room && (requested < 0 || keep)) size = std::max(room - pos, border + 1);
    };
    axis(Y, height, DH, H, bh);
    axis(X, width, DW, W, bw);
  };
  fit();
  // 5. Scroll bars when the content does not fit, then fit again.
  if (keep) {
    if ((width - border_w(w)) / cw < content_cols(form) && !w.hscroll) w.hscroll = true, height += ch;
    if ((height - border_h(w)) / ch < content_rows(form) && !w.vscroll) w.vscroll = true, width += cw;
    fit();
  }
  // 6. Move and size (at least one row and column inside).
  w.col = X / cw, w.row = Y / ch;
  if (!(flags & popup_flag::NoResize)) {
    w.cols = std::max(1, (width - border_w(w)) / cw);
    w.rows = std::max(1, (height - border_h(w)) / ch);
  }
  // 7 and 8. Title borders take their title now, grow into the free rows below and are
  // centred in text rows unless a top was asked for.
  if (title_later) {
    w.title = t;
    if (!(flags & popup_flag::NoResize) && H < 0 && w.rows < content_rows(form) && w.outer_rows() < kit::kRows) {
      const int free_rows = kit::kRows - (w.row + w.outer_rows());
      w.rows += std::clamp(content_rows(form) - w.rows, 0, std::max(free_rows, 0));
    }
    if (st.y == -1 && w.outer_rows() <= kit::kRows) w.row = (kit::kRows - w.outer_rows()) / 2;
  }
  return 0;
}

void dlg_popup_hook_install() { kit::set_popup_placer(dlg_place_popup); }
