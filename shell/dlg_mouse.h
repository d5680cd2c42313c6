// The mouse waits of the map click modes and the pointer's show and hide requests.
#pragma once

void dlg_mouse_show();
void dlg_mouse_hide();
// Waits for a click: 1 with x, y for a left press below the menu rows, 0 for a press on the
// menu rows (y 19..36), a right press (x, y stored too) or any key.
int dlg_wait_click(int* x, int* y);
// One read: 1 with x, y for a left press or release, else 0.
int dlg_poll_mouse(int* x, int* y);
// Reads events as long as they are left-button presses or releases.
void dlg_wait_button_release();
