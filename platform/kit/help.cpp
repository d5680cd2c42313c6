#include "platform/kit/help.h"

#include "platform/kit/dialog.h"
#include "platform/kit/state.h"

namespace kit {

KitState& state() {
  static KitState s;
  return s;
}

void help_show(const std::string& title, const std::string& text) {
  // The window keeps its size for every screen; the text scrolls inside it (a scroll-bar
  // column and row are inside the frame, so the text area is one smaller each way).
  text_popup(title, split_lines(text), kHelpRows - 3, kHelpCols - 3, 0x1F, Border::TitlePrompt, true);
}

void show_help_text(const std::string& title, const std::string& text) { help_show(title, text); }

}  // namespace kit
