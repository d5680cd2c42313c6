// Help windows: a help screen (title and text) in a pop-up of 15 rows by 70 columns, colour
// 0x1F, title-and-prompt border with scroll bars. The screens come from the look-up installed
// with set_help_lookup (form.h), which forms call on F1.
#pragma once

#include <string>

namespace kit {

inline constexpr int kHelpRows = 15, kHelpCols = 70;

// Shows one help screen and waits for Esc or Enter.
void help_show(const std::string& title, const std::string& text);

}  // namespace kit
