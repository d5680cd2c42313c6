// Node and link records: the rules that keep the seven link slots of a node sorted and the two
// ends of a two-way link in step, the checks of a node read for editing, and the clean-up of
// links into a deleted node. Every change reaches the file through the typed record access.
#pragma once

#include <cstdint>

#include "records/kf.h"
#include "records/node_record.h"

inline constexpr int kNetBlankId = 621;
inline constexpr int kNetNoSuchNode = 638;
inline constexpr int kNetNeighbourFull = 825;
inline constexpr int kNetWriteFailed = 572;

void net_node_defaults(NodeRecord& n);

// Reads the node of an 8-byte ID (which may be the record's own) as the file holds it: true when
// it is there. No check of its slots: the editors open any node the file holds.
bool net_read_node(KeyedFile* env, const char* id8, NodeRecord& n);

// Normalises the 8-byte ID in place and reads the node. 0, 621 blank, 638 missing. A node whose
// values are out of the forms' ranges opens too, so that it can be mended.
int net_check_node(char* id8, NodeRecord& n, KeyedFile* env);

// Why a node record breaks the rules the editors keep (slots in use from the first on, in
// ascending to-node order without repeats or self-links, every field in its range), or null.
// The neighbour updates after an edit leave such a neighbour alone.
const char* net_node_fault(const NodeRecord& n);

struct NetSlotFind {
  bool found;
  int index;
};
NetSlotFind net_find_link_slot(const NodeRecord& n, const char* to8);
int net_count_links(const NodeRecord& n);
int net_link_insert_position(const NodeRecord& n, const char* to8);
NetSlotFind net_insert_link_slot(NodeRecord& n, const char* to8);
void net_shift_link_slots(NodeRecord& n, int s, char how);
void net_remove_link(NodeRecord& n, const char* to8);
void net_mirror_link(const NodeRecord& a, NodeRecord& b);
int net_sync_reverse_link(const NodeRecord& a, NodeRecord& b, bool copy, char old_road_type);

// After a node edit: brings the neighbours in step before the edited node is written.
// `old_ids` holds up to seven 8-byte IDs, ended by a zero byte. Returns 0, 825 or 572; a
// failure is also left in the status word (app_status).
int net_sync_neighbours(KeyedFile* env, const char* old_ids, const NodeRecord& old_rec,
                        const NodeRecord& new_rec);
int net_sync_neighbour_link(KeyedFile* env, int k, char op, const char* old_ids,
                            const NodeRecord& new_rec);

// Writes an edited node after bringing its neighbours in step, all inside one held update of
// the file: on any failure nothing of it reaches the file. `before` is the node as the file
// holds it (blank slots for a new node). 0; 825 a neighbour has no free slot; 572 a write failed.
int net_save_node(KeyedFile* env, const NodeRecord& before, const NodeRecord& edited);

// Removes every link into the deleted nodes (`ids`, 8-byte IDs) from the other nodes in one
// walk over the node file, polling the user break after each node. Made to run inside the
// caller's held update, which a failure or a break discards: the walk stops at the first write
// that fails. 0; 572 a write failed (also in the status word); 900 a user break (in the status
// word).
int net_unlink_deleted_node(KeyedFile* env, const char* ids, int count);

// Deletes nodes: net_unlink_deleted_node takes every link into any of them out of the other
// nodes, then each is erased (with its index record), all inside one held update that a
// failure or a user break discards. `ids` holds 8-byte IDs. 0; 572 a write failed; 573 an erase
// failed; 900 a user break (also in the status word).
int net_delete_nodes(KeyedFile* env, const char* ids, int count);

// Points every link into `node` at a new ID and writes the node under it (the old record stays
// for the caller to erase): a two-way link's far end is changed in its own slot, one-way links
// are found by a walk over every node. The slots of every node changed stay in ascending order.
// Inside one held update, discarded on failure. 0; 571 a far end is missing or has no link back;
// a write's status; 900 a user break.
int ren_rename_node_links(KeyedFile* env, NodeRecord& node, const char* new_id8);

// The reverse of a direction: N-S, E-W, NE-SW, SE-NW; blanks stay.
void net_reverse_direction(const char in[2], char out[2]);
