/*
 * Gives the location pages an ID field that acts as a button, and helpers for buttons and time
 * text. Enter or a click on the ID field ends the form with kLocNewId, which the code running the
 * form has to handle. Times are turned into digits without a colon for the fields, and with_colon
 * puts the colon back.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "locations/ui/loc_edit.h"
#include "locations/ui/loc_pages.h"
#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"

namespace {

bool id_key(kit::Form& f, int, std::uint16_t k) {
  // False leaves other keys unhandled here.
  if (k != key::Enter) return false;
  kit::form_end(f, kLocNewId);
  return true;
}
bool id_click(kit::Form& f, int, bool) {
  kit::form_end(f, kLocNewId);
  return true;
}

}  // namespace

const kit::FieldFuncs LocIdButton = {nullptr, nullptr, id_key, kit::string_field.load, nullptr, 0, id_click, false};

namespace loc_page {

bool blank(const char* p, int n) {
  // NUL counts as blank, so a zeroed field is blank too.
  for (int i = 0; i < n; ++i)
    if (p[i] != ' ' && p[i] != '\0') return false;
  return true;
}

bool button(FormRecord* r, int row, int col, const char* text, int hot, const char* prompt, const char* code,
            const char* name) {
  // `name` and `hot` add their parts to the picture only when given; the argument list below must
  // match, hence the two calls.
  const std::string head = std::string("@p[%d,%d]@f") + (name ? std::string("{") + name + "}" : "") +
                           (hot >= 0 ? "h%dd2[%s]" : "d2[%s]");
  const std::string t = dlg_form_literal(text, true);
  return hot >= 0 ? frm_printf(r, head.c_str(), std::int16_t(row), std::int16_t(col), nullptr, &dlg_button_class,
                               std::int16_t(hot), prompt, code, t)
                  : frm_printf(r, head.c_str(), std::int16_t(row), std::int16_t(col), nullptr, &dlg_button_class, prompt,
                               code, t);
}

void hhmm_digits(std::int16_t minutes, char* out4) {
  char t[5];
  fld_format_hhmm(minutes, t);
  // Skips the colon at index 2: "07:45" gives "0745".
  out4[0] = t[0], out4[1] = t[1], out4[2] = t[3], out4[3] = t[4];
}

void signed_hm_digits(std::int16_t minutes, char* out, int width) {
  // The field shows the colon itself: the text is made one wider and the colon taken out.
  std::string t(std::size_t(width + 1), ' ');
  fld_format_signed_hm(minutes, t.data(), std::int16_t(width + 1));
  const std::size_t colon = t.find(':');
  // Without a colon, the character in its place, third from the end, goes instead, so `width`
  // characters remain.
  if (colon != std::string::npos) t.erase(colon, 1);
  else t.erase(t.size() - 3, 1);
  std::memcpy(out, t.data(), std::size_t(width));
}

std::string with_colon(const char* digits, int width) {
  std::string t(digits, std::size_t(width));
  if (width >= 2) t.insert(t.size() - 2, 1, ':');
  // A blank time loses its colon too.
  if (blank(digits, width)) t = std::string(t.size(), ' ');
  return t;
}

}  // namespace loc_page
