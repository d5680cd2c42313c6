/*
 * Turns a node or link record into a short label text. The wanted kind goes to the map label list
 * first, which may replace it with the object's own kind. A switch then copies the matching field
 * into a blank-filled buffer, and the trailing blanks are trimmed.
 */
#include "network/net_label.h"

#include <cstring>

#include "process/app_process.h"
#include "process/fixed_point.h"
#include "records/map_label_list.h"

void net_link_label_text(const NodeRecord& n, int slot, std::int16_t kind, char out[21]) {
  std::memset(out, ' ', 21);
  out[20] = '\0';
  if (slot < 0 || slot >= kNodeLinkSlots) {
    out[0] = '\0';
    return;
  }
  const LinkSlot& s = n.links[slot];
  char key[16];
  net_link_label_key(n.id, s.to_node, key);
  map_label_list('g', 'k', key, &kind);
  net_link_label_of_kind(s, kind, out);
}

void net_link_label_key(const char* a8, const char* b8, char key[16]) {
  // Seen from N18, the link to N17 gives the same key as from the other end, "N17     N18     ",
  // so one list entry serves both views.
  const bool a_first = std::memcmp(a8, b8, 8) <= 0;
  std::memcpy(key, a_first ? a8 : b8, 8);
  std::memcpy(key + 8, a_first ? b8 : a8, 8);
}

void net_link_label_of_kind(const LinkSlot& s, std::int16_t kind, char out[21]) {
  std::memset(out, ' ', 21);
  out[20] = '\0';
  switch (static_cast<char>(kind & 0xFF)) {
    case '*':
      std::memcpy(out, s.name, 20);
      break;
    case '-':
      out[0] = s.link_type;
      break;
    case '.': {
      // Five places hold up to 999.9; a longer link takes one more rather than losing its
      // leading digit.
      const std::int16_t width = s.distance >= 10000 || s.distance <= -1000 ? 6 : 5;
      char field[6];
      // Distances are in tenths: 125 becomes 12.5 and 32767 needs the sixth place for 3276.7. The
      // copy below goes by length, so the field needs no terminator.
      fld_format_fixed(s.distance, 1, field, width);
      int lead = 0;
      while (lead < width && field[lead] == ' ') ++lead;
      std::memcpy(out, field + lead, static_cast<std::size_t>(width - lead));
      break;
    }
    default:
      break;
  }
  txt_rtrim(out, 20);
}

void net_node_label_text(const NodeRecord& n, std::int16_t kind, char out[23]) {
  std::memset(out, ' ', 23);
  map_label_list('g', 'n', n.id, &kind);
  switch (static_cast<char>(kind & 0xFF)) {
    case ')':
      std::memcpy(out, n.id, 8);
      break;
    case '*':
      std::memcpy(out, n.name, 22);
      break;
    case '+':
      std::memcpy(out, n.city, 16);
      break;
    default:
      break;
  }
  txt_rtrim(out, 22);
}
