// The kit's small standard windows: message box, the single status pop-up, scrolling text
// pop-up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/form.h"

namespace kit {

// A modal box with the text (lines split at '\n', and at a blank where a line is wider than the
// screen allows) and an " Ok " button, sized and centred
// automatically, colour 0x4F with a double border. Returns the run's result (1 Ok, 0 Esc).
int message_box(std::string_view text, std::uint8_t attr = 0x4F);

// The single status pop-up: shows the text (colour 0x1F, double border, centred) and returns
// at once; a second call replaces it. status_close takes it off the screen.
void status_popup(std::string_view text);
void status_close();
bool status_shown();

// Splits text into lines at '\n' (a '\r' before it is dropped).
std::vector<std::string> split_lines(std::string_view text);

// A modal pop-up that shows lines of text in a window of at most rows x cols, scrolling both
// ways with the arrow and page keys, until Esc or Enter.
// With `bars` both scroll bars are shown whether the text needs them or not, so the window has
// the same size for every text.
// `prompt` goes into the frame's bottom line.
int text_popup(std::string_view title, const std::vector<std::string>& lines, int rows, int cols,
               std::uint8_t attr = 0x1F, Border border = Border::TitlePrompt, bool bars = false,
               std::string_view prompt = {});

}  // namespace kit
