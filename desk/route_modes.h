// The Route menu's items that work on the routes drawn on the map: Show Travel Path, a click
// mode that switches a route's travel path on and off, and Locate Truck.
#pragma once

// Route > Travel Path (row 80).
void app_show_travel_path_mode();
// Route > Edit (row 77): the route editor on a route clicked on the map.
void app_edit_route_mode();
// Route > Locate Truck (row 81).
void app_locate_truck();
// The Locate Truck form for the map.
void app_route_hooks_install();
