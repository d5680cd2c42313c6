// The Route menu's items that work on the routes drawn on the map: Show Travel Path, a click
// mode that switches a route's travel path on and off, and Locate Truck.
#pragma once

// Route > Travel Path (row 80).
void app_show_travel_path_mode();
// Route > Scan (row 75): Route Info beside the map for each route clicked.
void app_route_info();
// Route > Stops > Scan: Stop Info for each stop clicked.
void app_stop_info();
// Route > Show Detail (row 76): the week chart of a route clicked on the map.
void app_route_detail_mode();
// Route > Edit (row 77): the route editor on a route clicked on the map.
void app_edit_route_mode();
// Route > Locate Truck (row 81).
void app_locate_truck();
// Route > Build (row 82): route building over the plotted pending orders.
void app_route_building();
// Order > Zone Information (row 67): the plotted pending orders of the zone and their totals.
void app_order_zone_summary();
// Route > Filter (row 74): the route display filter over the route file, no routes needed.
void app_route_filter();
// The Locate Truck form for the map and the Route List's Totals.
void app_route_hooks_install();
