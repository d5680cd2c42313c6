/*
 * Keeps the link slots of a node record sorted and without gaps, and carries a change of one node
 * over to the other nodes in the keyed file. The slot helpers work on records in memory; the
 * neighbour updates read a neighbour, alter its link back and write it again. Saving, deleting and
 * renaming wrap these steps in a held update, opened with 'h' and then released with 'r' or
 * discarded with 'd'. Deleting and renaming also walk the whole file, since a one-way link need
 * not be listed at its far end.
 */
#include "network/net_node.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "network/mtx_file.h"
#include "network/net_break.h"
#include "process/app_process.h"
#include "records/rec_access.h"
#include "records/rec_util.h"

namespace {

bool slot_used(const LinkSlot& s) { return s.to_node[0] != ' ' && s.to_node[0] != '\0'; }

int cmp_id(const char* a, const char* b) { return std::memcmp(a, b, 8); }

bool blank_id(const char* id) { return id[0] == ' ' || id[0] == '\0'; }
bool valid_link_type(char t) { return t == ' ' || t == 'B' || (t >= '1' && t <= '9'); }
bool valid_road_type(char t) { return t == ' ' || t == 'O' || t == 'D'; }

// A reverse slot for `to`: a copy of `s` pointing back, direction reversed; a state crossing
// seen from the other end lies at distance minus crossing.
void make_reverse(const LinkSlot& s, const char* back_to, LinkSlot& out) {
  // The whole slot is copied first, then the fields that depend on the viewing end are replaced.
  // With distance 100 and crossing 30 the reverse gets 70; a crossing of 0 means none and must
  // stay 0 instead of becoming the full distance.
  out = s;
  std::memcpy(out.to_node, back_to, 8);
  net_reverse_direction(s.direction, out.direction);
  if (s.state_cross != 0) out.state_cross = static_cast<std::int16_t>(s.distance - s.state_cross);
}

int write_node(KeyedFile* env, const NodeRecord& n) {
  NodeRecord copy = n;  // the access leaves its buffer packed
  return rec_access('n', 'w', env, &copy, 9, 0) == 0 ? 0 : kNetWriteFailed;
}

// A neighbour that is missing or breaks the slot rules gives false, and net_sync_neighbour_link
// then skips it without reporting an error.
bool read_node(KeyedFile* env, const char* id8, NodeRecord& out) {
  return net_read_node(env, id8, out) && net_node_fault(out) == nullptr;
}

// Inserts a reverse slot of `s` into `nb` at its sorted place; false when nb is full.
bool insert_reverse(NodeRecord& nb, const LinkSlot& s, const char* back_to) {
  // Slots fill from the first on, so a used last slot means a full node. This must be tested
  // first: net_link_insert_position can return a place in a full node too, and the shift would
  // then drop the last link.
  if (slot_used(nb.links[6])) return false;
  int pos = net_link_insert_position(nb, back_to);
  if (pos < 0) return false;
  if (slot_used(nb.links[pos])) net_shift_link_slots(nb, pos, 'o');
  make_reverse(s, back_to, nb.links[pos]);
  return true;
}

// Removes `nb`'s link back to `to` as the reverse of a link that no longer runs both ways. A
// one-way link of its own is never a reverse (reverses copy a two-way road type), so it stays:
// two opposite one-way streets are independent links.
bool remove_reverse(NodeRecord& nb, const char* to) {
  NetSlotFind f = net_find_link_slot(nb, to);
  if (!f.found || nb.links[f.index].road_type == 'O') return false;
  net_remove_link(nb, to);
  return true;
}

}  // namespace

const char* net_node_fault(const NodeRecord& n) {
  if (n.kind != 'n') return "not a node record";
  if (blank_id(n.id)) return "blank node ID";
  const char* prev = nullptr;
  for (const LinkSlot& s : n.links) {
    if (blank_id(s.to_node)) break;
    if (std::memcmp(s.to_node, n.id, 8) == 0) return "link to itself";
    // Demanding a strictly higher ID than the one before catches repeated to-nodes as well as
    // wrong order.
    if (prev && std::memcmp(prev, s.to_node, 8) >= 0) return "links out of order";
    prev = s.to_node;
    if (!valid_road_type(s.road_type)) return "bad road type";
    if (!valid_link_type(s.link_type)) return "bad link type";
    if (s.distance < 0) return "negative distance";
    // A crossing must lie strictly inside the link: for distance 100, 1 to 99 pass, 0 means no
    // crossing and 100 is refused.
    if (s.state_cross < 0 || (s.state_cross != 0 && s.state_cross >= s.distance))
      return "state crossing beyond the link";
    if (s.speed < 0 || s.speed > 999) return "speed out of range";
    if (s.toll < 0 || s.toll > 30000) return "toll out of range";
  }
  return nullptr;
}

void net_reverse_direction(const char in[2], char out[2]) {
  static const char* const pairs[][2] = {{"N ", "S "}, {"E ", "W "}, {"NE", "SW"}, {"SE", "NW"}};
  // Anything outside the table is handed back unchanged. The two arrays must be distinct: if they
  // were the same, the second comparison would see the value just reversed and turn it back.
  out[0] = in[0];
  out[1] = in[1];
  for (const auto& p : pairs) {
    if (std::memcmp(in, p[0], 2) == 0) std::memcpy(out, p[1], 2);
    if (std::memcmp(in, p[1], 2) == 0) std::memcpy(out, p[0], 2);
  }
}

bool net_read_node(KeyedFile* env, const char* id8, NodeRecord& n) {
  char id[8];
  // The ID is saved first because id8 may point into n, which the fill below wipes.
  std::memcpy(id, id8, 8);
  std::memset(&n, ' ', sizeof n);
  n.kind = 'n';
  std::memcpy(n.id, id, 8);
  return env != nullptr && rec_access('n', 'r', env, &n, 9, 9) > 0;
}

void net_node_defaults(NodeRecord& n) {
  char id[8];
  std::memcpy(id, n.id, 8);
  std::memset(&n, ' ', sizeof n);
  n.kind = 'n';
  std::memcpy(n.id, id, 8);
  // Numbers need an explicit zero, since the blank fill leaves the bytes of spaces in them.
  n.longitude = 0;
  n.latitude = 0;
}

int net_check_node(char* id8, NodeRecord& n, KeyedFile* env) {
  rec_normalize_id(id8, 8);
  if (id8[0] == ' ' || id8[0] == '\0') return kNetBlankId;
  std::memcpy(n.id, id8, 8);
  n.kind = 'n';
  std::int16_t rc = rec_access('n', 'r', env, &n, 9, 9);
  // Any node that is there opens, odd values and all, so that the user can mend it.
  return rc <= 0 ? kNetNoSuchNode : 0;
}

// When the ID is not there, index is the first free slot, or kNodeLinkSlots when the node is full,
// so it must not be used as a subscript unchecked.
NetSlotFind net_find_link_slot(const NodeRecord& n, const char* to8) {
  for (int i = 0; i < kNodeLinkSlots; ++i) {
    if (!slot_used(n.links[i])) return {false, i};
    if (cmp_id(n.links[i].to_node, to8) == 0) return {true, i};
  }
  return {false, kNodeLinkSlots};
}

int net_count_links(const NodeRecord& n) {
  int c = 0;
  while (c < kNodeLinkSlots && slot_used(n.links[c])) ++c;
  return c;
}

// An ID already present gives its own position. The result is -1 only when every slot is used by a
// lower ID; a full node otherwise still gives a position, so callers that shift must check for
// room themselves.
int net_link_insert_position(const NodeRecord& n, const char* to8) {
  for (int i = 0; i < kNodeLinkSlots; ++i)
    if (!slot_used(n.links[i]) || cmp_id(n.links[i].to_node, to8) >= 0) return i;
  return -1;
}

NetSlotFind net_insert_link_slot(NodeRecord& n, const char* to8) {
  for (int i = 0; i < kNodeLinkSlots; ++i) {
    LinkSlot& s = n.links[i];
    // Lower IDs are passed over. The first slot that remains is free, holds the same ID and is
    // reset in place, or holds a higher ID and has to move up.
    if (slot_used(s) && cmp_id(s.to_node, to8) < 0) continue;
    if (slot_used(s) && cmp_id(s.to_node, to8) > 0) {
      // A full node is refused, never shifted: its last link would be lost.
      if (slot_used(n.links[kNodeLinkSlots - 1])) return {false, i};
      net_shift_link_slots(n, i, 'o');
    }
    s.distance = s.state_cross = s.speed = s.toll = 0;
    std::memcpy(s.to_node, to8, 8);
    std::memset(s.name, ' ', sizeof s.name);
    s.link_type = ' ';
    std::memset(s.direction, ' ', sizeof s.direction);
    return {true, i};
  }
  return {false, kNodeLinkSlots};
}

// 'o' opens a gap at s and drops the last slot; 'c' closes s. Each loop runs in the direction that
// copies a slot before overwriting it. Afterwards slot s, or for 'c' the last slot, still holds a
// duplicate that the caller must overwrite.
void net_shift_link_slots(NodeRecord& n, int s, char how) {
  if (s < 0 || s >= kNodeLinkSlots) return;
  if (how == 'o') {
    for (int i = kNodeLinkSlots - 1; i > s; --i) n.links[i] = n.links[i - 1];
  } else if (how == 'c') {
    for (int i = s; i < kNodeLinkSlots - 1; ++i) n.links[i] = n.links[i + 1];
  }
}

void net_remove_link(NodeRecord& n, const char* to8) {
  NetSlotFind f = net_find_link_slot(n, to8);
  if (!f.found) return;
  // Counted before the shift, because closing a full node leaves a copy of the last link in slot
  // 6. Clearing this index removes it, or harmlessly blanks a slot that is already free.
  int last = net_count_links(n) - 1;
  net_shift_link_slots(n, f.index, 'c');
  std::memset(&n.links[last], ' ', sizeof(LinkSlot));
}

void net_mirror_link(const NodeRecord& a, NodeRecord& b) {
  NetSlotFind fa = net_find_link_slot(a, b.id);
  NetSlotFind fb = net_find_link_slot(b, a.id);
  if (!fa.found || !fb.found) return;
  make_reverse(a.links[fa.index], a.id, b.links[fb.index]);
}

// The old and new road types choose the action on b. From ' ' to 'D' with copy, b's distance 7
// becomes a's 100; without copy it stays 7 and only the road type changes. A result of 0 means b
// has no free slot; unchanged 'D' or 'O' leaves b alone.
int net_sync_reverse_link(const NodeRecord& a, NodeRecord& b, bool copy, char old_road) {
  NetSlotFind fa = net_find_link_slot(a, b.id);
  if (!fa.found) return 1;
  const LinkSlot& s = a.links[fa.index];
  const char now = s.road_type;
  if ((old_road == ' ' && now == 'D' && copy) || ((old_road == ' ' || old_road == 'D') && now == ' ')) {
    net_mirror_link(a, b);
  } else if (old_road == ' ' && now == 'D') {
    NetSlotFind fb = net_find_link_slot(b, a.id);
    if (fb.found) b.links[fb.index].road_type = 'D';
  } else if (old_road == 'O' && now != 'O') {
    if (slot_used(b.links[kNodeLinkSlots - 1])) return 0;
    if (!net_find_link_slot(b, a.id).found) insert_reverse(b, s, a.id);
  } else if (old_road != 'O' && now == 'O') {
    remove_reverse(b, a.id);
  }
  return 1;
}

int net_sync_neighbour_link(KeyedFile* env, int k, char op, const char* old_ids,
                            const NodeRecord& n) {
  const LinkSlot& s = n.links[k];
  if (op == 'a' && s.road_type == 'O') return 0;
  NodeRecord nb;
  // For 'd', k counts in old_ids, while for 'a' and 'u' it is a slot of n. During a delete s is
  // therefore an unrelated slot and must not be used.
  const char* who = op == 'd' ? old_ids + 8 * k : s.to_node;
  if (!read_node(env, who, nb)) return 0;
  NetSlotFind back = net_find_link_slot(nb, n.id);
  bool changed = false;
  if (op == 'a') {
    // A link back that already exists keeps its own values when the link is new on this side.
    if (back.found) return 0;
    if (!insert_reverse(nb, s, n.id)) return kNetNeighbourFull;
    changed = true;
  } else if (op == 'u') {
    if (!back.found && s.road_type != 'O') {
      if (!insert_reverse(nb, s, n.id)) return kNetNeighbourFull;
      changed = true;
    } else if (back.found && s.road_type == 'O') {
      changed = remove_reverse(nb, n.id);
    } else if (back.found && s.road_type == 'D') {
      // Each direction of a 'D' link keeps its own distance, speed and toll, so only the road type
      // is carried over.
      nb.links[back.index].road_type = 'D';
      changed = true;
    } else if (back.found) {
      LinkSlot& r = nb.links[back.index];
      r.distance = s.distance;
      r.link_type = s.link_type;
      r.road_type = s.road_type;
      r.speed = s.speed;
      r.toll = s.toll;
      r.state_cross = s.state_cross ? static_cast<std::int16_t>(s.distance - s.state_cross) : 0;
      std::memcpy(r.name, s.name, sizeof r.name);
      net_reverse_direction(s.direction, r.direction);
      changed = true;
    }
  } else if (op == 'd') {
    changed = remove_reverse(nb, n.id);
  }
  return changed ? write_node(env, nb) : 0;
}

// Slot i of old_rec must belong to the i-th ID in old_ids, because changes are found by comparing
// those two slots byte by byte. A failure does not stop the loops; the last one is returned.
int net_sync_neighbours(KeyedFile* env, const char* old_ids, const NodeRecord& old_rec,
                        const NodeRecord& new_rec) {
  int status = 0;
  // The node form reads the outcome from the status word before it writes the edited node.
  auto keep = [&](int rc) {
    if (rc != 0) status = app_status() = static_cast<std::int16_t>(rc);
  };
  int old_count = 0;
  while (old_count < kNodeLinkSlots && old_ids[8 * old_count] != '\0') ++old_count;
  auto in_old = [&](const char* id) {
    for (int i = 0; i < old_count; ++i)
      if (cmp_id(old_ids + 8 * i, id) == 0) return true;
    return false;
  };
  kf_update(env, 'h');
  for (int k = 0; k < kNodeLinkSlots && slot_used(new_rec.links[k]); ++k)
    if (!in_old(new_rec.links[k].to_node)) keep(net_sync_neighbour_link(env, k, 'a', old_ids, new_rec));
  for (int i = 0; i < old_count; ++i) {
    NetSlotFind f = net_find_link_slot(new_rec, old_ids + 8 * i);
    if (f.found) {
      if (std::memcmp(&new_rec.links[f.index], &old_rec.links[i], sizeof(LinkSlot)) != 0)
        keep(net_sync_neighbour_link(env, f.index, 'u', old_ids, new_rec));
    } else {
      keep(net_sync_neighbour_link(env, i, 'd', old_ids, new_rec));
    }
  }
  // Released even after a failure, so neighbours already written stay unless an enclosing held
  // update is discarded, as net_save_node does.
  kf_update(env, 'r');
  return status;
}

int net_save_node(KeyedFile* env, const NodeRecord& before, const NodeRecord& edited) {
  // The extra byte keeps the list zero-terminated even with seven IDs.
  char old_ids[8 * kNodeLinkSlots + 1] = {};
  for (int i = 0; i < kNodeLinkSlots && slot_used(before.links[i]); ++i) std::memcpy(old_ids + 8 * i, before.links[i].to_node, 8);
  if (kf_update(env, 'h') != 0) return kNetWriteFailed;
  const std::int16_t outer = app_status();
  // Cleared so that an older code in the status word is not taken for a failure of this save; the
  // caller's value is put back afterwards.
  app_status() = 0;
  net_sync_neighbours(env, old_ids, before, edited);
  int status = app_status();
  app_status() = outer;
  if (status == 0) status = write_node(env, edited);
  if (status != 0) {
    kf_update(env, 'd');
    return status;
  }
  return kf_update(env, 'r') == 0 ? 0 : kNetWriteFailed;
}

namespace {

constexpr int kRecReadFailed = 571;

// Ascending to-node order for the used slots, by exchange.
void sort_slots(NodeRecord& n) {
  // Unused slots stay out of the sort: a blank ID compares below letters and digits and would move
  // to the front, where it ends the list.
  const int used = net_count_links(n);
  for (int j = 0; j < used; ++j)
    for (int k = j + 1; k < used; ++k)
      if (cmp_id(n.links[j].to_node, n.links[k].to_node) > 0) std::swap(n.links[j], n.links[k]);
}

bool in_sorted(const std::vector<std::string>& set, const char* id8) {
  return std::binary_search(set.begin(), set.end(), std::string(id8, 8));
}

// Visits every node in key order with `visit`, which may change and write it; the cursor is put
// back on the node after a write. False when a user break ended the walk.
template <class F>
bool walk_nodes(KeyedFile* env, F visit) {
  // The visitor returns 0 for an unchanged node, a positive value after writing it and a negative
  // one to stop. A stop also yields true, so the visitor must record its own error. The break is
  // polled after the visit, so the current node is finished first.
  NodeRecord n;
  std::memset(&n, ' ', sizeof n);
  n.kind = 'n';
  std::int16_t rc = rec_access('n', 'r', env, &n, 1, 1);
  while (rc > 0) {
    const int r = visit(n);
    if (r < 0) return true;  // the visitor stops the walk
    if (r > 0 && rec_access('n', 'r', env, &n, 9, 9) <= 0) break;
    if (net_user_break()) return false;
    rc = rec_access('n', 'n', env, &n, 1, 0);
  }
  return true;
}

std::vector<std::string> sorted_ids(const char* ids, int count) {
  std::vector<std::string> set;
  set.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) set.emplace_back(ids + 8 * static_cast<std::ptrdiff_t>(i), 8);
  std::sort(set.begin(), set.end());
  // Repeated IDs are dropped so that net_delete_nodes erases each node once.
  set.erase(std::unique(set.begin(), set.end()), set.end());
  return set;
}

int unlink_sorted(KeyedFile* env, const std::vector<std::string>& set) {
  int status = 0;
  // One walk over every node finds the one-way links into a deleted node too, which the node
  // itself does not list, and serves any number of deleted nodes at once.
  const bool whole = walk_nodes(env, [&](NodeRecord& n) -> int {
    // Nodes that are to be deleted keep their links, since their records are left for the erase.
    if (in_sorted(set, n.id)) return 0;
    NodeRecord changed = n;
    bool any = false;
    // Runs from the last link down because a removal moves later links forward. With links B, C, D
    // and both B and C deleted, an upward loop would remove B and then step over C, now in slot 0.
    for (int k = net_count_links(changed) - 1; k >= 0; --k)
      if (in_sorted(set, changed.links[k].to_node)) {
        // The ID passed lies inside the record being changed; this works because net_remove_link
        // reads it only before shifting.
        net_remove_link(changed, changed.links[k].to_node);
        any = true;
      }
    if (!any) return 0;
    if (write_node(env, changed) != 0) {
      status = kNetWriteFailed;
      return -1;
    }
    return 1;
  });
  if (status != 0) app_status() = static_cast<std::int16_t>(status);
  return whole ? status : kMtxUserBreak;
}

}  // namespace

int net_unlink_deleted_node(KeyedFile* env, const char* ids, int count) {
  return unlink_sorted(env, sorted_ids(ids, count));
}

int net_delete_nodes(KeyedFile* env, const char* ids, int count) {
  const std::vector<std::string> set = sorted_ids(ids, count);
  if (set.empty()) return 0;
  if (kf_update(env, 'h') != 0) return kNetWriteFailed;
  // Links go before the records, and both share the held update, so a failed erase brings the
  // links back too.
  int status = unlink_sorted(env, set);
  for (std::size_t i = 0; status == 0 && i < set.size(); ++i) {
    NodeRecord key;
    std::memset(&key, ' ', sizeof key);
    key.kind = 'n';
    std::memcpy(key.id, set[i].data(), 8);
    if (rec_access('n', 'e', env, &key, 9, 0) != 0) status = kRecEraseFailed;
  }
  if (status != 0) {
    kf_update(env, 'd');
    if (status != kMtxUserBreak) app_status() = static_cast<std::int16_t>(status);
    return status;
  }
  return kf_update(env, 'r') == 0 ? 0 : kNetWriteFailed;
}

int ren_rename_node_links(KeyedFile* env, NodeRecord& node, const char* new_id8) {
  char old_id[8];
  std::memcpy(old_id, node.id, 8);
  if (kf_update(env, 'h') != 0) return kNetWriteFailed;
  int status = 0;
  for (int k = 0; status == 0 && k < kNodeLinkSlots && slot_used(node.links[k]); ++k) {
    // One-way links are skipped here because the far node need not hold a link back.
    if (node.links[k].road_type == 'O') continue;
    NodeRecord far;
    std::memset(&far, ' ', sizeof far);
    far.kind = 'n';
    std::memcpy(far.id, node.links[k].to_node, 8);
    if (rec_access('n', 'r', env, &far, 9, 9) <= 0) {
      status = kRecReadFailed;
      break;
    }
    NetSlotFind back = net_find_link_slot(far, old_id);
    if (!back.found) {
      status = kRecReadFailed;
      break;
    }
    std::memcpy(far.links[back.index].to_node, new_id8, 8);
    // A new ID can change the order: B's links A, X become Z, X and must be stored as X, Z.
    sort_slots(far);
    status = write_node(env, far);
  }
  app_install_break_handler();
  if (status == 0) {
    const bool whole = walk_nodes(env, [&](NodeRecord& n) -> int {
      // The record under the old ID stays untouched, as the caller erases it.
      if (cmp_id(n.id, old_id) == 0) return 0;
      bool any = false;
      for (int k = 0; k < kNodeLinkSlots && slot_used(n.links[k]); ++k)
        if (n.links[k].road_type == 'O' && cmp_id(n.links[k].to_node, old_id) == 0) {
          std::memcpy(n.links[k].to_node, new_id8, 8);
          any = true;
        }
      if (!any) return 0;
      sort_slots(n);
      if (write_node(env, n) != 0) {
        status = kNetWriteFailed;
        return -1;
      }
      return 1;
    });
    if (!whole) status = kMtxUserBreak;
  }
  if (status == 0) {
    NodeRecord renamed = node;
    // The new ID goes into a copy; the caller's record takes it only once the write has succeeded.
    std::memcpy(renamed.id, new_id8, 8);
    if (write_node(env, renamed) != 0) status = kRecReadFailed;
    else std::memcpy(node.id, new_id8, 8);
  }
  // Cleared whatever the outcome, so callers must go by the return value.
  app_status() = 0;
  if (status == 0) return kf_update(env, 'r') == 0 ? 0 : kNetWriteFailed;
  kf_update(env, 'd');
  return status;
}
