// The kit's field types: field-function tables for the form model.
//
// Variables: string kinds take a char buffer of as many bytes as the template has editable
// positions (blank-padded, not terminated; a date mask "##/##/##" stores its 6 digits without
// the separators); number fields an int32 (number_field) or int16 (number16_field) holding the
// value times 10^decimals, checked against the field's lo..hi; check boxes and radio groups an
// int16 (radio fields that share one variable form a group, valued 0, 1, ... in field order);
// hexadecimal fields an int16 of 0..255 or -1 shown as "*". Fields that offer a pop-up list
// of values are the program's own.
//
// Data strings: 0 the prompt shown in the border, 1 a button's code as decimal text or a cycle
// field's comma list, 2 format letters: U upper case, < left-justify, > right-justify,
// ^ centre, ! no blanks inside (a path), 9 digits only (blanks allowed), _ keep blanks as typed.
#pragma once

#include <string>
#include <string_view>

#include "platform/kit/form.h"

namespace kit {

extern const FieldFuncs string_field;     // free text over the template's editable positions
extern const FieldFuncs digits_field;     // date and time masks: digits only, separators literal
extern const FieldFuncs number_field;     // int32 with range and implied decimals
extern const FieldFuncs number16_field;   // int16 with range and implied decimals
extern const FieldFuncs cycle_field;      // a value of the comma list; Space steps through it
// The first letter of a word of the comma list ("Earlier,Closest,Later" stores 'E', 'C' or 'L'):
// Space steps through the words, a word's first letter chooses it, a click offers the words.
extern const FieldFuncs choice_field;
extern const FieldFuncs check_field;      // int16 0/1 shown as 'X'; Space toggles
extern const FieldFuncs radio_field;      // int16 shared by the group
extern const FieldFuncs button_field;     // ends the form with its code (data 1) or number + 1
extern const FieldFuncs select_field;     // read-only; Enter or double click ends with its code
extern const FieldFuncs menu_entry_field; // ends with the entry's item code; hot letter chooses
extern const FieldFuncs hex_field;        // int16 attribute as two hexadecimal digits, -1 "*"
extern const FieldFuncs label_field;      // shown only

// The code a button-like field ends the form with: data string 1 as a number, else number + 1.
int field_code(const Form& f, int field);
// Item n of a comma list as written, at most kListItemMax characters (runs of commas are one
// separator, leading commas skipped); false when there is no item n.
inline constexpr std::size_t kListItemMax = 80;
bool list_item_raw(std::string_view list, int n, std::string& out);
// The same item with its '@' hot mark removed; hot receives the mark's index or -1.
bool list_item(std::string_view list, int n, std::string& out, int* hot = nullptr);
// Applies the field's format letters to its editable text.
void apply_format(Field& fl);
// Shared editing of the editable positions, for every field kind that edits text. The text is
// the characters at the editable positions (literals of the template are skipped), its end the
// last one that is not blank; the cursor stands on one of them or after the last.
// - The first character typed after entering the field, before any cursor movement, replaces
//   what the field held.
// - Typed characters are inserted at the cursor (or replace the character there, in overwrite
//   mode, which Insert toggles for every field); in a full field they sound the tone and change
//   nothing.
// - Backspace deletes before the cursor and Delete under it, closing the gap; Backspace as the
//   first key after entering the field clears it, as typing over it would.
// - Left, Right, Home and End move within the text, never past its end. A key that cannot move
//   the cursor (Left at the start, Right at the end) is not taken, so the form moves on.
bool edit_key(Form& f, int field, std::uint16_t key);
// True when Home or End would move the cursor of the form's current field within its text
// (forms that take Home and End to the first and last field leave them to the text first).
bool text_cursor_moves(const Form& f, std::uint16_t key);
// Puts the cursor on the character at a template index (a click on it), never past the end of
// the text; the field counts as edited, so typing goes in there.
void place_cursor(Field& fl, int index);
// Fixed-point text of a value with decimals (no padding).
std::string fixed_text(std::int64_t value, int decimals);
// Parses fixed-point text; false when it is not a number with at most `decimals` decimals.
bool parse_fixed(std::string_view text, int decimals, std::int64_t& value);

}  // namespace kit
