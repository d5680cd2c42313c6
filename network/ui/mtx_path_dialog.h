// Network > Travel Path > List Path Detail: the " Path Detail " window. Two IDs (locations or
// nodes) give the trip between them, its totals and its legs; any ID shown opens its record.
#pragma once

#include <cstdint>

inline constexpr int kPathDetailHelp = 103;
inline constexpr int kPathExecute = 258;

// What the window needs of the other screens, installed by the desk.
struct NetUiHooks {
  // The location editor on its Information page; 1 when the location changed.
  int (*edit_location)(const char id8[8]) = nullptr;
};
NetUiHooks& net_ui_hooks();

void mtx_path_detail_dialog();

// Opens the record of an ID: a location (kind 'l', or any location of that ID when the kind is
// not known, ' ') in the location editor, a node in the node editor. 0, or 635 when the ID is
// blank or names neither.
int mtx_path_open_record(const char id8[8], char kind);
