// The colour field: a text attribute held as two hexadecimal digits, "*" for none (-1); keypad
// '+', '+', Enter or a click offer the grid of all 256 attributes, each square shown in its own
// colours, with a sample of the attribute under the cursor below it.
#pragma once

#include <cstdint>

#include "platform/kit/form.h"
#include "shell/frm_language.h"

// The field-function table of the colour field (variable: int16 attribute 0..255 or -1).
extern const kit::FieldFuncs ColorField;

// 1 when the field text, trimmed, is empty or "*": storing makes the variable -1, otherwise the
// text becomes "*". 0 for any other text.
int fld_color_none_check(kit::Form& form, int field, bool storing);
int fld_color_exit(kit::Form& form, int field);
void fld_color_load(kit::Form& form, int field);
void fld_color_store(kit::Form& form, int field);
bool fld_color_keys(kit::Form& form, int field, std::uint16_t key);
bool fld_color_click(kit::Form& form, int field, bool double_click);

// Offers the grid of attributes next to the current field of the form, starting at *value (7
// when it is no attribute). 1 when a colour was chosen (*value holds it), 0 when the choice was
// abandoned or no pop-up could be made (*value unchanged).
int fld_color_grid(kit::Form& form, std::int16_t* value);

// The grid's square: field number = the attribute it shows; no variable.
extern const kit::FieldFuncs ColorSquareField;
void fld_color_square_enter(kit::Form& grid, int field);
int fld_color_square_exit(kit::Form& grid, int field);
bool fld_color_square_keys(kit::Form& grid, int field, std::uint16_t key);
void fld_color_square_load(kit::Form& grid, int field);
bool fld_color_square_click(kit::Form& grid, int field, bool double_click);
