// The map's label texts of a node and of a link, by label kind: ')' ID, '*' name, '+' city for
// nodes; '*' name, '-' link type, '.' distance for links. An object with a label kind of its own
// in the map label list shows that kind instead.
#pragma once

#include <cstdint>

#include "records/node_record.h"

// At most 20 characters and a terminator; empty for another kind or a slot out of range.
void net_link_label_text(const NodeRecord& n, int slot, std::int16_t kind, char out[21]);
// The text of one kind, whatever the label list holds for the link.
void net_link_label_of_kind(const LinkSlot& slot, std::int16_t kind, char out[21]);
// The label list's key of a link: its two node IDs, the lower first, whichever end it is
// seen from.
void net_link_label_key(const char* a8, const char* b8, char key[16]);
// At most 22 characters and a terminator; empty for another kind.
void net_node_label_text(const NodeRecord& n, std::int16_t kind, char out[23]);
