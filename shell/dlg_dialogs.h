// The desk's small standard windows and the routines every form shares: the pop-up set-up with
// the colour scheme, the common key handler, the standard button class, the Alt+letter exits,
// message and NOTE boxes, Yes/No questions, pick menus, the "Working..." pop-up, the border
// prompt, the identifier form and the list positioning.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kit/form.h"
#include "shell/frm_language.h"

// The standard button: the kit's button behaviour with dlg_button_colours as its load slot.
extern const kit::FieldFuncs dlg_button_class;

void dlg_setup_popup(kit::Form& form, const char* title, int rows, int columns, int help);
// Puts a pop-up set up by dlg_setup_popup at a place of its own (screen pixels of its top left
// corner, moved in to stay on the screen) instead of the centre.
void dlg_place_popup_at(kit::Form& form, int x, int y);
// The special-key handler of nearly every form: 1 when the key was handled.
int dlg_common_keys(kit::Form& form, std::uint16_t key);
// 1 when the key is Alt plus a letter: the form ends with the key code.
int dlg_alt_key_exit(kit::Form& form, std::uint16_t key);

// 1..count for the item chosen, 0 after Esc, or an Alt+letter key code.
int dlg_pick_menu(const char* title, const char* const* labels, const int* hot, int count, int rows,
                  int width, int help);

void dlg_message(const char* text);
void dlg_message_ex(const char* text, int a, int b);
void dlg_message_number(int number);

// NOTE box of message lines up to the -1 end mark: 1 OK, 0 Cancel or Esc. Mode 1: OK only.
int dlg_note_list(const std::int16_t* numbers);
int dlg_note_mode(int mode, const std::int16_t* numbers);
template <class... N>
int dlg_note(int mode, N... numbers) {
  const std::int16_t list[] = {std::int16_t(numbers)..., -1};
  return dlg_note_mode(mode, list);
}
// The same box over a list of `count` strings (built with msg_add_note_line); the strings are
// freed and the count set to 0 afterwards.
int dlg_note_strings(int* count, char** list, int mode);

// 1 Yes, 0 No or Esc.
int dlg_yes_no(const char* text, int a = -1, int b = -1);
int dlg_yes_no_number(int number);

// Message `number` as the prompt in the border of the form's prompt window; the cursor goes to
// the start of the current field.
void dlg_field_message(kit::Form& form, int number);

void dlg_working_popup(const char* text, int mode = 0);
void dlg_working();
void dlg_working_close();

// Asks for an identifier of `length` characters into out (blank-padded, not terminated);
// 1 when one was entered and accepted.
int dlg_enter_id(char* out, int length);

// Makes a row (and column) of the list window in a list form current and visible.
void dlg_list_scroll_to(kit::Form& list_form, int row, int column);

// An empty pop-up description for field n of a form, in the field's style: its colours, a
// single border, the title from data string 4, the width in columns from data string 5 (none:
// the content's), placed just below the field (the form's popup place). The caller describes
// the content and ends the description. Null when memory fails.
FormRecord* dlg_popup_for_field(kit::Form& form, int field);

// Load slot of the standard button: its own colours from the scheme.
void dlg_button_colours(kit::Form& form, int field);

// Escapes a text so that a form text shows it as it is: '@' everywhere, and in a field text
// also '#' and ']'.
std::string dlg_form_literal(std::string_view text, bool field_text);
