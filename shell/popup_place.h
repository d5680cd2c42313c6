// Sizing and placing every pop-up of the desk: fit the window to its content and title, keep it
// on the display, centre it when no position is asked for, add scroll bars when the content
// does not fit. Sizes and positions are in pixels of the 8 x 16 character box.
#pragma once

#include "platform/kit/form.h"

// A requested size and place in pixels; negative (or a width of 0) asks for the content's size,
// a negative place asks for centring.
struct PopupStyle {
  int width = -1, height = -1;
  int x = -1, y = -1;
};

namespace popup_flag {
inline constexpr int TextFit = 1;     // a text pop-up whose lines are fitted to the width
inline constexpr int KeepWidth = 2;   // the fitted width becomes the requested width
inline constexpr int NoResize = 4;    // do not set the window's size
inline constexpr int OnDisplay = 8;   // keep it on the display at any price, with scroll bars
}  // namespace popup_flag

// Places the form's window; the title goes on its border. Returns 0.
int dlg_place_popup(PopupStyle* style, const char* title, kit::Form& form, int flags);
