// What the map keeps across a program switch: the view and the home view, label kinds, the
// zones shown, the remembered road labels, the highlighted roads, the map label list, the
// overlay and the layer flags; packed into the state block before the switch and taken back at
// the resumed start.
#pragma once

#include <cstdint>
#include <span>

#include "records/record_layout.h"
#include "records/state_stack.h"

// One road label the dispatcher placed by clicking (and Highlight Road): the road's name and
// the segment the label stands on.
#pragma pack(push, 1)
struct RoadLabelEntry {
  char name[20];
  std::int32_t lat1, lon1, lat2, lon2;
  std::uint8_t spare[4];
};
#pragma pack(pop)
static_assert(sizeof(RoadLabelEntry) == kRoadLabelSize);
KV_FIELD_AT(RoadLabelEntry, lat1, 20);
KV_FIELD_AT(RoadLabelEntry, lon2, 32);

inline constexpr int kRoadLabelMax = 20;
// The three remembered lists: street names, highway names, interstate names.
enum RoadLabelKind { kRoadStreets, kRoadHighways, kRoadInterstates };
struct RoadLabelList {
  std::int16_t count = 0;
  RoadLabelEntry entries[kRoadLabelMax] = {};
};

// Program code of a switch after which the resumed start works the layer flags out again.
inline constexpr std::int16_t kProgRecomputeFlags = 86;

// The map's part of the state block: everything but the cursor, which the desk keeps.
void map_pack_saved_state(PstMapState& out);
// Fresh start: the remembered lists empty and the layer flags cleared. Resumed: the lists, the
// map label list and the overlay from the block, each held to its room, and the layer flags
// unless the switch was to program 86. True when the flags were restored (otherwise the start
// works them out from the thresholds).
bool map_restore_road_labels(char resume, const ProgramStateRecord& record, std::span<const std::uint8_t> block);
// The words the start after a switch takes back: hand-back words A and C, label kinds, the zones
// shown with their class, and the home view. A fresh start leaves them as they are.
void map_restore_saved_words(char resume, const ProgramStateRecord& record);
