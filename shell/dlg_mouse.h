// The mouse waits of the map click modes and the pointer's show and hide requests.
#pragma once

void dlg_mouse_show();
void dlg_mouse_hide();
// Waits for a click: 1 with x, y for a left press below the menu rows, 0 for a press on the
// menu rows (y 19..36), a right press (x, y stored too), any key or a closed window. A click is
// reported once, at its press: the release that ends it is passed by, as are moves.
int dlg_wait_click(int* x, int* y);
// One read: 1 with x, y while the left button is held (its press, or a move with it held); the
// left release stores x, y and gives 0, as does anything else.
int dlg_poll_mouse(int* x, int* y);
// Waits until the left button is let go. Nothing after its release is read, so a key typed
// after the click stays for the caller.
void dlg_wait_button_release();
