// The network on the map: the node actions the node pick runs (edit, delete, merge the two links
// of a node), the links added by two clicks and a traced path, edited and split by a click, and
// the network trace between two points by clicks or by IDs.
#pragma once

#include <cstdint>

#include "mapview/view.h"

// The node action hook of the map's node pick: 's' edit, 'd' delete, 'm' merge. The changed
// flag (the map must be redrawn).
int net_node_action(char action, const char id8[8]);

// Add Link: two nodes picked, the path traced, the link form. 1 when two nodes were picked and
// the form ran (saved or cancelled), else 0.
int net_add_link();
// Edit Link on the link under the click (pick mode 2 only): 1 when the map must be redrawn.
int net_edit_link(std::int16_t pick_mode, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h,
                  const ViewExtent& view, std::int16_t label_kind, int* changed);
// Split Link on the link under the click: 1 when the link was split.
int net_split_link(std::int16_t x, std::int16_t y, const ViewExtent& view, std::int16_t w, std::int16_t h);

// The split of a link of length `length` (at least 2) at `percent` of the way from its
// from-node: the first part, so that both parts are at least 1.
std::int16_t net_split_first_part(std::int32_t percent, std::int16_t length);

// Network trace between two points, each a node or a location (the other ID blank); the path is
// drawn and kept for later redraws. The result is left in app_status (0, or the message).
void net_trace(const char* node1, const char* node2, const char* location1, const char* location2);
// Drops the traced path.
void net_trace_clear();
// By two clicks: 1 when a trace ran, else 0 (a first point may stay held for the next run).
int net_trace_by_clicks();
// By two IDs in the " Trace By ID " form: 1 when a trace ran without a message, else 0.
int net_trace_by_id();
