// Orders moved between routes: the " Routed Order Move " dialog of the route order summary,
// which moves the orders marked there into the route whose ID the dispatcher types, and the
// " Order Selection List ", which picks among the routed orders plotted at one location the
// ones a move on the map takes.
#pragma once

#include <cstdint>

#include "records/kf.h"
#include "records/route_record.h"
#include "routes/route_copy_orders.h"
#include "routes/ui/rte_order_split.h"

struct PlottedOrderTable;
struct RecordList;

inline constexpr int kRteMoveHelp = 96, kRteSelectionHelp = 142;
inline constexpr int kRteMoveExecute = 258, kRteSelectAll = 249;
inline constexpr std::int16_t kRteNotAmongMarked = 7210, kRteSeveralRoutes = 7211;
inline constexpr int kRteMoveCandidates = 10;

struct MoveRequest {
  char from_id[7] = {}, to_id[7] = {};
  std::int16_t moved = 0;    // entries taken out of the source
  std::int16_t stopped = 0;  // the message that ended the copy before every order was placed
};

// Moves the flagged entries (one byte per entry) of the route into route `to_id`, a new route
// when there is none of that ID: the orders are copied there with their stops, the entries that
// were placed leave the source with the stops no order uses any more, and both routes are
// recalculated and written in one held update that the Accept of their net change releases. 0
// when moved (the route is then as the file holds it), -1 when no order was placed or the net
// change was rejected (nothing changed), else the message with the route as it was: 571 the target unreadable, 6475
// it is damaged, 554 its stops would pass 72, 565 its entries are full, 509 a merge past the
// order maxima, 572 or 699 a write refused.
std::int16_t rte_move_marked_orders(KeyedFile* route_file, const std::uint8_t flags[kRouteOrders], RouteRecord& route,
                                    MoveRequest& request, const RteStopChooser& choose,
                                    const RteBeforeWrite& before_write = {});
// The dialog over the current route file: 1 when orders were moved.
int rte_routed_order_move(const std::uint8_t flags[kRouteOrders], RouteRecord& route,
                          const RteBeforeWrite& before_write = {});

// What the map shows of routed orders: the plotted table (each entry's location and route, the
// entry the last click picked), the order IDs of the entries (entry i is ID i of `orders`) and
// the routes drawn (`routes`, sorted IDs).
struct RteOrderPick {
  const PlottedOrderTable* table = nullptr;
  const RecordList* orders = nullptr;
  const RecordList* routes = nullptr;
  KeyedFile* route_file = nullptr;
};
// The plotted entries at the clicked entry's location (at most ten, in table order) go into
// `candidates`, which ends with -1 after the last; with several the Order Selection List
// chooses among them. The position of the orders' route among the drawn routes, or -1 (the
// route not drawn or unreadable, the order not on it, or the choice cancelled).
int rte_pick_orders_to_move(const RteOrderPick& pick, std::int16_t candidates[kRteMoveCandidates + 1]);
// The list over `count` candidates at `location8`: 0 Cancel, 1 OK, 249 All. On OK and All the
// candidates left are those ticked (OK) or those with a line (All), and `route_position` is
// their route's position among the drawn routes.
int rte_order_selection_list(const RteOrderPick& pick, const char* location8,
                             std::int16_t candidates[kRteMoveCandidates + 1], int& count, int& route_position);
