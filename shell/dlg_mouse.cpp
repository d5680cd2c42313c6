/*
 * Turns the input that kit::read_input delivers into clicks and button states for callers.
 * dlg_wait_click loops until something ends the wait, dlg_poll_mouse makes a single read, and
 * dlg_wait_button_release reads on until the left button is up.
 */
#include "shell/dlg_mouse.h"

#include "platform/display/display.h"
#include "platform/kit/form.h"

namespace {
constexpr int kLeftDown = 0x02, kLeftUp = 0x04, kRight = 0x18;  // the driver's event bits
constexpr int kLeftHeld = 1;                                    // in the held-buttons mask
constexpr int kMenuTop = 19, kMenuBottom = 36;
}  // namespace

void dlg_mouse_show() { display::mouse_show(); }
void dlg_mouse_hide() { display::mouse_hide(); }

int dlg_wait_click(int* x, int* y) {
  for (;;) {
    const kit::Input in = kit::read_input();
    if (in.code == -2) continue;  // a timeout is no input
    if (in.code != kit::result::MouseEvent) return 0;
    const kit::MouseEvent& m = in.mouse;
    if (m.mask & kLeftDown) {
      if (x) *x = m.x;
      if (y) *y = m.y;
      // Both bounds are inclusive: y 19 and 36 give 0, y 18 and 37 give 1.
      return m.y >= kMenuTop && m.y <= kMenuBottom ? 0 : 1;
    }
    if (m.mask & kRight) {
      if (x) *x = m.x;
      if (y) *y = m.y;
      return 0;
    }
    // Moves, and the release of a click already reported, are no new click.
  }
}

int dlg_poll_mouse(int* x, int* y) {
  const kit::Input in = kit::read_input();
  if (in.code != kit::result::MouseEvent) return 0;
  const kit::MouseEvent& m = in.mouse;
  // A press counts by its event bit alone. A move counts through the held mask, which a release
  // event overrides.
  const bool held = (m.mask & kLeftDown) || ((m.buttons & kLeftHeld) && !(m.mask & kLeftUp));
  if (!held && !(m.mask & kLeftUp)) return 0;
  if (x) *x = m.x;
  if (y) *y = m.y;
  return held ? 1 : 0;
}

void dlg_wait_button_release() {
  while (display::mouse_buttons() & kLeftHeld) {
    const kit::Input in = kit::read_input();
    if (in.code == -1) return;
  }
}
