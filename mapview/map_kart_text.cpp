// The text hooks of the Kart map drawing: labels and the data notice in KartDraw's stroke font,
// drawn through the pen hooks, with the program's own highway shields.
#include "kartmap/md_font.h"
#include "mapview/binding/gk_binding.h"
#include "mapview/map_kart.h"

int map_kart_hook_text_size(void* user, const char* text, std::int16_t length, std::int32_t* width,
                            std::int32_t* height) {
  const KartDrawContext& c = *static_cast<KartDrawContext*>(user);
  return mdTextSize(text, length, c.char_w, c.char_h, width, height, &map_kart_shield_size, user);
}

int map_kart_hook_draw_text(void* user, const char* text, std::int16_t length, std::int32_t x, std::int32_t y,
                            std::int32_t angle, KartDrawHandle*) {
  KartDrawContext& c = *static_cast<KartDrawContext*>(user);
  gk_set_color(c.colour);
  // The pen hooks draw in the context's line style: text is stroked thin whatever road came last.
  c.line_style = 1;
  gk_line_style(1);
  return mdStrokeText(x, y, angle, c.char_w, c.char_h, length, text, &map_kart_hook_move_to, &map_kart_hook_line_to,
                      &map_kart_draw_shield, &map_kart_shield_size, user);
}
