// The desk's colour scheme as the forms and pop-ups use it.
//
// The map display's colour set-up derives these bytes from the colour record of the
// environment file; until it runs, the defaults below are the desk's own colours.
#pragma once

#include <cstdint>

struct DlgColourScheme {
  // The six pop-up bytes: window, form module, border, current field, hot letter, field.
  std::uint8_t popup[6] = {0x70, 0x70, 0x3F, 0x3F, 0x74, 0x70};
  std::uint8_t menu_hot = 0x74;  // hot letters of the menu bar and pick menus
  // A field written without a hot letter: not current / current.
  std::uint8_t fields = 0x70;
  std::uint8_t highlight = 0x3F;
  std::uint8_t background = 0xF0;  // list rows
};

DlgColourScheme& dlg_colours();

namespace popup_byte {
inline constexpr int Window = 0, Module = 1, Border = 2, Current = 3, Hot = 4, Field = 5;
}
