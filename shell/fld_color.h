// The colour field: a text attribute held as two hexadecimal digits, "*" for none (-1).
#pragma once

#include <cstdint>

#include "platform/kit/form.h"

// The field-function table of the colour field (variable: int16 attribute 0..255 or -1).
extern const kit::FieldFuncs ColorField;

// 1 when the field text, trimmed, is empty or "*": storing makes the variable -1, otherwise the
// text becomes "*". 0 for any other text.
int fld_color_none_check(kit::Form& form, int field, bool storing);
int fld_color_exit(kit::Form& form, int field);
void fld_color_load(kit::Form& form, int field);
void fld_color_store(kit::Form& form, int field);
bool fld_color_keys(kit::Form& form, int field, std::uint16_t key);
