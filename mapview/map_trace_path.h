// Add Link's path tracing: the user clicks along the road from the start node to the end node,
// each click drawn as a line; the length of the clicked path at the view's scale becomes the
// link's distance.
#pragma once

#include <cstdint>

#include "mapview/view.h"

// The traced length in tenths of the distance unit (at least 1, at most 32767), or 0 when the
// user ended the tracing with Esc or the right button. The kernel's current point is the start
// node when it begins; a click within 2 pixels of the end node ends the path there. Clicks less
// than 10 pixels from the last vertex are drawn but start no segment of their own.
std::int32_t map_trace_link_path(std::int16_t end_x, std::int16_t end_y, std::int16_t start_x, std::int16_t start_y,
                                 const ViewExtent& view);

