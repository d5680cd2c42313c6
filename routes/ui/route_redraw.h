// The map's picture of a route kept in step with the route: every change of a route that the
// map shows rebuilds that route's points.
#pragma once

#include "records/route_record.h"

// Rebuilds the map points of the route when its ID is among the routes the map's route list
// holds; a route the map does not show is left alone. The map is drawn again at its next
// refresh.
void rte_redraw_after_change(const RouteRecord& route);
