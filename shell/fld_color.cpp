#include "shell/fld_color.h"

#include <cstdio>
#include <string>

#include "platform/display/keys.h"
#include "platform/kit/fields.h"
#include "shell/frm_language.h"

namespace {

std::string trimmed(const kit::Field& fl) {
  std::string v = fl.value();
  const std::size_t a = v.find_first_not_of(' '), b = v.find_last_not_of(' ');
  return a == std::string::npos ? "" : v.substr(a, b - a + 1);
}

bool hex_char(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

std::int16_t* var_of(kit::Field& fl) { return static_cast<std::int16_t*>(fl.var); }

}  // namespace

int fld_color_none_check(kit::Form& form, int n, bool storing) {
  kit::Field& fl = form.field(n);
  const std::string t = trimmed(fl);
  if (!t.empty() && t != "*") return 0;
  if (storing) {
    if (var_of(fl)) *var_of(fl) = -1;
  } else {
    fl.set_value("*");
  }
  return 1;
}

void fld_color_load(kit::Form& form, int n) {
  kit::Field& fl = form.field(n);
  if (!var_of(fl)) return;
  const int v = *var_of(fl);
  if (v < 0) {
    fl.set_value("*");
  } else {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", unsigned(v) & 0xFF);
    fl.set_value(text);
  }
  kit::apply_format(fl);
}

void fld_color_store(kit::Form& form, int n) {
  kit::Field& fl = form.field(n);
  if (!var_of(fl) || fld_color_none_check(form, n, true)) return;
  *var_of(fl) = std::int16_t(frm_parse_hex(trimmed(fl).c_str()) & 0xFF);
}

int fld_color_exit(kit::Form& form, int n) {
  if (form.leaving_by_mouse && kit::hex_field.exit_check) return kit::hex_field.exit_check(form, n);
  kit::Field& fl = form.field(n);
  if (!fld_color_none_check(form, n, false)) {
    fld_color_store(form, n);
    fld_color_load(form, n);
  }
  kit::apply_format(fl);
  kit::form_paint_field(form, n);
  return 0;
}

bool fld_color_keys(kit::Form& form, int n, std::uint16_t k) {
  kit::Field& fl = form.field(n);
  const char c = char(key::char_of(k));
  std::string v = fl.value();
  v.resize(2, ' ');
  if (k == key::Backspace || k == key::Del) {
    kit::edit_key(form, n, k);
    v = fl.value();
    for (char& ch : v) if (ch == ' ') ch = '0';
    fl.set_value(v);
  } else if (k == key::Space) {
    fl.set_value("00");
  } else if (hex_char(c)) {
    const char d = char(c >= 'a' ? c - 32 : c);
    if (fl.fresh) {
      v = std::string("0") + d;
    } else if (v[0] == '0') {
      v = std::string(1, v[1] == ' ' || v[1] == '*' ? '0' : v[1]) + d;
    }
    fl.set_value(v);
  } else {
    return false;  // navigation and the form's keys go on to the kit
  }
  fl.fresh = false;
  kit::form_paint_field(form, n);
  return true;
}

const kit::FieldFuncs ColorField = {nullptr, fld_color_exit, fld_color_keys, fld_color_load, fld_color_store, 2, nullptr, true};
