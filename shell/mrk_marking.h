// The Mark dialog of the list windows: it selects the records whose chosen field meets a
// criterion. The marked IDs live in the list's RecordList (browse_list.h); the row keys that
// mark one row at a time are in mrk_list.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit/form.h"
#include "shell/browse_list.h"

inline constexpr std::int16_t kMrkListFull = 575, kMrkTooLong = 622, kMrkNonePassed = 623;
inline constexpr std::int16_t kMrkNoOrderFile = 671, kMrkNoCriterion = 9999, kMrkNoRouteFile = 677;
inline constexpr std::int16_t kMrkBadDate = 511, kMrkWildHour = 742, kMrkNoTime = 534;
inline constexpr int kMrkMarkOff = 209;

// The location Mark dialog: 0 Cancel or Esc, 1 OK, 209 Mark Off. The caller refills the list
// from its key for any result but 0.
int mrk_mark_locations(RecordList& list);
// The criterion matching of the location Mark: 0 or a message number.
std::int16_t mrk_locations_match(RecordList& list, const char* field_name, const char* criterion, bool negate,
                                 int route_class, int zone_class, bool subset, bool display_only);
// The node Mark dialog and its matching: the same dialog with the node fields (City, Lat Long,
// Name, Node ID, State), no class fields, and a criterion a message leaves for correction.
int mrk_mark_nodes(RecordList& list);
std::int16_t mrk_nodes_match(RecordList& list, const char* field_name, const char* criterion, bool negate, bool subset,
                             bool display_only);
// The order and route Mark dialogs and their matching: the order fields (the destination
// location's Balance, Mall/Town and Zone ID under the chosen classes, a Route File whose stops
// are the destinations), the route fields (the route's own, those of its counted stops and of
// its order entries, the dispatch Date and a Time range). After a matcher's message both empty
// the criterion.
int mrk_mark_orders(RecordList& list);
int mrk_mark_routes(RecordList& list);
std::int16_t mrk_orders_match(RecordList& list, const char* field_name, const char* criterion, bool negate,
                              int route_class, int zone_class, bool subset, bool display_only);
std::int16_t mrk_routes_match(RecordList& list, const char* field_name, const char* criterion, bool negate, bool subset,
                              bool display_only);
// A Time criterion as the minutes it spans: "AM" 0..720, "PM" 720..1440, "hh:mm" one minute, a
// '?' minute digit its whole place. 0, 622 (too long), 742 ('?' in the hour), 534 (blank) or the
// time parser's message.
std::int16_t mrk_time_range(const char* criterion, std::int16_t* earliest, std::int16_t* latest);
// The distinct location IDs of every stop of every route of a route file of the environment's
// route-file directory; status 677 when it does not open, 613 when the name is no file name.
std::vector<std::array<char, 8>> mrk_route_file_stop_locations(const char* name8, std::int16_t* status);
// The distinct destination location IDs of the orders of an order file in the environment's
// order-file directory; status 671 when it does not open, 613 when the name is no file name.
std::vector<std::array<char, 8>> mrk_order_file_destinations(const char* name8, std::int16_t* status);
