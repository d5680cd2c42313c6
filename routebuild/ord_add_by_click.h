// Order > Add to File on the map: a new order at the clicked location, its ID, kind and ends
// asked in the " Add Order " form, written to the order file and opened in the order editor.
#pragma once

#include "records/order_record.h"

inline constexpr std::int16_t kMsgSameEnds = 626, kMsgOrderExists = 7505, kMsgLayoverLocation = 7141;

// 1 when an order was written, else 0.
int ord_add_by_click();
// The new order "neworderid" from the last click: the clicked location its destination, the
// domicile of the order file's first order its origin (blank when there is none).
void ord_new_order_at_click(OrderRecord& order);
// 1 after OK with the record holding the typed ID and the order's two ends; 0 after Cancel/Esc.
int ord_add_order_form(OrderRecord& order);
