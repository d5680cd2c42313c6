// Sizing and placing every pop-up of the desk: fit the window to its content and title, keep it
// on the display, centre it when no position is asked for, add scroll bars when the content
// does not fit. Sizes and positions are in pixels of the 8 x 16 character box.
#pragma once

#include "platform/kit/form.h"

// A requested size and place in pixels; negative (or a width of 0) asks for the content's size,
// a negative place asks for centring. The kit's placement request, so that the kit can hand its
// pop-ups to this routine.
using PopupStyle = kit::PopupPlacement;
namespace popup_flag = kit::popup_flag;

// Places the form's window; the title goes on its border. Returns 0.
int dlg_place_popup(PopupStyle* style, const char* title, kit::Form& form, int flags);
// Makes dlg_place_popup the placement of every pop-up the kit shows; called once at start-up
// (calling it again changes nothing).
void dlg_popup_hook_install();
