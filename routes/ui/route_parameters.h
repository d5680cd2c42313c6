// The " Route Parameters " window of the Route menu: how dispatch and arrival times are rounded
// when they are shown, and which waits, breaks and layovers count as on-duty time. The values
// are fields of the environment header held in memory, written to the environment at once.
#pragma once

#include "records/env_header.h"

// Runs the window; after OK writes the header to the environment file (message 572 when that
// fails, the header in memory keeping the new values).
void rte_route_parameters();
// The window over the header: 1 after OK with the values stored in it, 0 after Cancel or Esc
// (or any other way out) with the header unchanged.
int rte_route_parameters_form(EnvHeader& header);
