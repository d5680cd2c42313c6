// A street node of the environment file (kind 'n') and its seven outgoing link slots. The node
// holding a slot is the link's from-node.
#pragma once

#include "records/record_layout.h"

#pragma pack(push, 1)

struct LinkSlot {
  std::uint8_t reserved0;
  char road_type;           // 'O' one-way, 'D' dual-way, ' ' standard
  std::int16_t distance;    // tenths of the environment's unit
  std::int16_t state_cross; // distance along the link to a state line, 0 none
  std::int16_t speed;       // whole units per hour
  std::int16_t toll;        // hundredths
  char to_node[8];          // blank first byte: slot empty
  char name[20];
  char link_type;           // '1'..'9', 'B' barrier, ' ' own speed
  char direction[2];
  std::uint8_t reserved41[3];
};

struct NodeRecord {
  char kind;                 // 'n'
  char id[8];
  char reserved9;
  std::int16_t body_words;   // packing header, kept by the record access
  std::int16_t packed_words;
  std::uint8_t reserved14[2];
  char name[22];
  char city[16];
  char state[2];
  std::int32_t longitude;    // 1/10000 degree, positive west
  std::int32_t latitude;
  char directions[20];
  LinkSlot links[7];
};

#pragma pack(pop)

inline constexpr int kNodeLinkSlots = 7;

static_assert(sizeof(LinkSlot) == 44);
KV_FIELD_AT(LinkSlot, reserved0, 0);
KV_FIELD_AT(LinkSlot, road_type, 1);
KV_FIELD_AT(LinkSlot, distance, 2);
KV_FIELD_AT(LinkSlot, state_cross, 4);
KV_FIELD_AT(LinkSlot, speed, 6);
KV_FIELD_AT(LinkSlot, toll, 8);
KV_FIELD_AT(LinkSlot, to_node, 10);
KV_FIELD_AT(LinkSlot, name, 18);
KV_FIELD_AT(LinkSlot, link_type, 38);
KV_FIELD_AT(LinkSlot, direction, 39);
KV_FIELD_AT(LinkSlot, reserved41, 41);

static_assert(sizeof(NodeRecord) == 392);
KV_FIELD_AT(NodeRecord, kind, 0);
KV_FIELD_AT(NodeRecord, id, 1);
KV_FIELD_AT(NodeRecord, reserved9, 9);
KV_FIELD_AT(NodeRecord, body_words, 10);
KV_FIELD_AT(NodeRecord, packed_words, 12);
KV_FIELD_AT(NodeRecord, reserved14, 14);
KV_FIELD_AT(NodeRecord, name, 16);
KV_FIELD_AT(NodeRecord, city, 38);
KV_FIELD_AT(NodeRecord, state, 54);
KV_FIELD_AT(NodeRecord, longitude, 56);
KV_FIELD_AT(NodeRecord, latitude, 60);
KV_FIELD_AT(NodeRecord, directions, 64);
KV_FIELD_AT(NodeRecord, links, 84);
