// Network > List: the " Node List " browse window over the environment's nodes with Add,
// Delete, Find, Mark, Rename, Totals, Goto and Reports, and the " Network Totals " pop-up.
#pragma once

#include <cstdint>

#include "platform/kit/form.h"
#include "shell/browse_list.h"

inline constexpr int kNodeListMarks = 800;  // IDs the list can mark
inline constexpr int kMsgNoNodes = 103;
inline constexpr int kMsgDeleteMarked = 7621;

// The network totals: nodes, and links by road type (a two-way link counted once).
struct NetTotals {
  std::int32_t nodes = 0;
  std::int32_t one_way = 0;
  std::int32_t dual_way = 0;
  std::int32_t standard = 0;
};

// Sets the list up for nodes over the environment file and runs the window. 1 when the map
// must show a change (a node added, deleted, renamed or edited, or the map centred by Goto).
int net_node_list(RecordList& list);
// One button of the window: 1 closes the list, 0 runs it again.
int net_node_list_buttons(kit::Form& form, int code, RecordList& list, int* changed);
// Counts the marked nodes, or every node when none is marked.
NetTotals net_count_totals(RecordList& list);
// The " Network Totals " pop-up.
void net_node_totals(RecordList& list);
