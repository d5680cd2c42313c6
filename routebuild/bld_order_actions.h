// The order commands of the map: Order > Edit, Add to File, Add to Route and Delete, and the
// Route menu's Orders > Delete and Move; the picks of pending and routed orders they share, the
// " Order Selection List " of pending orders and the target click of an order move.
#pragma once

#include <cstdint>

inline constexpr std::int16_t kMsgOrderUnreadable = 129, kMsgNoOrderPicked = 7122, kMsgOrderNotRouted = 7210;
inline constexpr std::int16_t kMsgDeleteOrderLines[4] = {7626, 7627, 7628, 7629};
inline constexpr int kOrderSelectionHelp = 142, kOrderSelectionAll = 249;

void ord_map_edit_order();
void ord_map_add_order();
void ord_map_delete_order();
void bld_map_add_to_route();
void bld_map_delete_from_route();
void bld_map_move_order();

// Empties the list of routes whose travel path is drawn, redrawing when it held one.
void bld_clear_travel_paths();
// " SELECT ROUTE...": clicks until the picked orders were moved into a clicked route.
void bld_map_select_route(std::int16_t* picked);
// The orders under the last click into `picked` (-1 after the last): 1 when orders were picked.
int bld_pick_pending_orders(std::int16_t* picked);
int bld_pick_routed_orders(std::int16_t* picked);
// Ticks among `count` picked pending orders: 1 after OK (the unticked ones leave the list) or
// All (every one stays), 0 after Cancel.
int bld_order_selection_list(std::int16_t* picked, int count);
// The text of a row of the list: ID, class, weight, volume, pieces, pallets and " D ", " P " or
// "P/D" as the order's origin or destination is a domicile.
void bld_order_selection_row(const char* order_id10, char* out64);
