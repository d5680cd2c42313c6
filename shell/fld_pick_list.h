// The pick-list field: a text field whose value is one of a comma-separated list (data string
// 1), offered in a pop-up menu next to the field when any key but the form's and the kit's own
// is struck. Data string 0 is the prompt ("Press Any Key For A List"). A choice made tells the
// form (kit::notify::ChoiceMade through Form::on_notify) after the field shows it.
#pragma once

#include <cstdint>

#include "platform/kit/form.h"

// The field-function table (variable: a character buffer as wide as the field).
extern const kit::FieldFuncs PickListField;

// Key loop of the pick-list field: true when the key was taken.
bool dlg_pick_list_keys(kit::Form& form, int field, std::uint16_t key);

// Item n (from 0) of a comma list as written, '@' marks included, at most 80 characters and a
// zero byte into out (81 bytes); null when the list has no item n.
char* txt_list_item(const char* list, int n, char* out);

// True for the keys the kit's navigation and page handling take (cursor movement, Tab, Esc,
// function and Alt keys), which the program's own field types leave to the kit.
bool fld_kit_navigation_key(std::uint16_t key);
