// The map click modes of editing: the Network menu's Nodes and Links pop-ups and Travel Path
// by clicks, and the Location menu's Edit, Add, Move, Delete and Connect to Network.
#pragma once

// Network > Nodes, Network > Links and Network > Travel Path > Draw Path (Use Mouse).
void app_nodes_menu();
void app_links_menu();
void app_trace_by_clicks();
// Location > Edit, Add, Move, Delete, Connect to Network.
void app_edit_location_mode();
void app_add_location_mode();
void app_move_location_mode();
void app_delete_location_mode();
void app_connect_location_mode();

// The hooks through which the map and the network screens reach the other screens.
void app_edit_hooks_install();
