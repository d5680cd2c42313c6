#include "shell/dlg_mouse.h"

#include "platform/display/display.h"
#include "platform/kit/form.h"

namespace {
constexpr int kLeft = 0x06, kRight = 0x18;  // press and release bits of each button
constexpr int kMenuTop = 19, kMenuBottom = 36;
}  // namespace

void dlg_mouse_show() { display::mouse_show(); }
void dlg_mouse_hide() { display::mouse_hide(); }

int dlg_wait_click(int* x, int* y) {
  for (;;) {
    const kit::Input in = kit::read_input();
    if (in.code != kit::result::MouseEvent) return 0;
    const kit::MouseEvent& m = in.mouse;
    if (m.mask & kLeft) {
      if (x) *x = m.x;
      if (y) *y = m.y;
      return m.y >= kMenuTop && m.y <= kMenuBottom ? 0 : 1;
    }
    if (m.mask & kRight) {
      if (x) *x = m.x;
      if (y) *y = m.y;
      return 0;
    }
  }
}

int dlg_poll_mouse(int* x, int* y) {
  const kit::Input in = kit::read_input(0);
  if (in.code != kit::result::MouseEvent || !(in.mouse.mask & kLeft)) return 0;
  if (x) *x = in.mouse.x;
  if (y) *y = in.mouse.y;
  return 1;
}

void dlg_wait_button_release() {
  for (;;) {
    const kit::Input in = kit::read_input();
    if (in.code != kit::result::MouseEvent || !(in.mouse.mask & kLeft)) return;
  }
}
