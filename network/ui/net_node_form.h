// A node in two forms that share one edit loop: " Node Information " (ID, name, place,
// coordinates, trip directions) and " Link Information " (its links as an editable list with
// Add and Delete). Next, Prev and Increment step through the nodes of the caller's list. Every
// exit but Cancel saves a changed node: its neighbours' reverse links and the node itself are
// written in one held update of the environment file, so a failure leaves all of them as they
// were.
#pragma once

#include <cstdint>

#include "shell/browse_list.h"

inline constexpr int kNodeForm = 504;
inline constexpr int kLinkForm = 505;

// Form codes of the two forms.
inline constexpr int kNodeCodeNode = 20;
inline constexpr int kNodeCodeLinks = 21;
inline constexpr int kNodeCodeAdd = 200;
inline constexpr int kNodeCodeDelete = 204;
inline constexpr int kNodeCodeIncrement = 208;
inline constexpr int kNodeCodeNext = 210;
inline constexpr int kNodeCodePrev = 212;
inline constexpr int kNodeCodeSelectId = 302;
inline constexpr int kNodeCodeToNode = 309;
inline constexpr int kNodeCodeToOuter = 300;
inline constexpr int kNodeCodeToList = 310;

inline constexpr int kMsgNodeUnreadable = 746;

// Edits the node of the list's current key (a blank ID: a new node), starting with the node
// form (504) or the link form (505). The list's record buffer must hold a node record. 1 when a
// new node was saved, a node's coordinates or a link's road type changed (the map must be
// redrawn), else 0.
int net_edit_node(RecordList& list, int first_form);
