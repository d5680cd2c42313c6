// Map > File with Kart map data: the " KART Map Files " screen, which lists the Kart maps found
// on the machine by metropolitan area, lets the user tick up to 25 of them, keeps the choice in
// the environment and starts the Kart maps again with it.
#pragma once

#include "mapview/map_kart_files.h"

// 1 when a new choice was stored (the map must be drawn again), else 0.
int map_kart_select_files();
// The screen over the list: each entry's check field is bound to its selected flag. OK with
// more than 25 ticked shows message 7524 and runs it again. Returns the form's result (1 OK).
int map_kart_select_form(KartMapList& list);
