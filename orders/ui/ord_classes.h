// Order classes: code table '3' of the environment, kept in the " Order Classes " table window
// (Environment > Order Classes), and the pick lists of class codes and trailer types that the
// order form and the class window offer.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kOrdClassMost = 65;
inline constexpr int kOrdTrailerPickSize = 1173;  // 51 items of 23 characters
inline constexpr int kOrdClassListSize = 264;     // 65 codes and a blank item, comma-separated

// The Environment menu item.
void ord_order_classes();
// The window; its last exit code (1 after OK, 0 after Cancel or Esc). Only OK writes table '3';
// additions, deletions and edits are dropped by any other way out.
int ord_order_classes_window();
// Up to 50 trailer types of table '2' in table order, each "COD " and 18 characters of its
// description (commas made blanks) followed by a comma, then one blank item of 22 characters;
// the rest of the 1,173 characters stay blank. The text of the list, trailing blanks cut.
std::string ord_trailer_type_pick_list(char* buffer1173);
// The class codes of table '3' in table order (at most 65), each followed by a comma, then a
// blank item of three blanks; the rest of the 264 characters stay blank. The list's text.
std::string ord_order_class_list(char* buffer264);
