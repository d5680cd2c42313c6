// A computed trip spelled out leg by leg: the places passed and the roads taken, walked back
// along the predecessors of the travel-matrix row of the trip's first end. The Path Detail
// window lists the legs, the network trace draws them, a route's travel path turns them into
// map points.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "network/mtx_file.h"
#include "network/mtx_trip.h"
#include "network/net_settings.h"
#include "records/kf.h"
#include "records/location_record.h"
#include "records/node_record.h"

// What a leg's place is: drawing and opening a leg go by it, so a node that shares its ID with
// a location is found as the node.
inline constexpr char kLegNone = ' ';      // a state-crossing or adjustment line
inline constexpr char kLegNode = 'n';
inline constexpr char kLegLocation = 'l';

struct PathLeg {
  char id[8];          // the place reached; blank on a state-crossing and the adjustment line
  std::int32_t distance = 0;  // tenths
  std::int16_t minutes = 0;
  char type = ' ';     // link type of the road taken
  char direction[2];
  char road[20];       // link name, "CONNECTING ROADS", "State Crossing" or "ADJUSTMENT"
  char name[22];
  char city[16];
  char state[2];
  char kind = kLegNone;

  PathLeg();
};

inline constexpr int kPathBlankId = 534;       // From or To blank
inline constexpr int kPathSameEnds = 626;      // To equals From
inline constexpr int kPathNotInMatrix = 636;   // the node has no place in the matrix
inline constexpr int kPathOpenMissing = 635;   // the record to open is neither kind

// The two ends of a path and the trip between them. A location end holds its record; a node
// end has a location record with a blank ID. The node records are the ends' network nodes.
struct PathQuery {
  std::unique_ptr<LocationRecord> location[2];
  std::unique_ptr<NodeRecord> node[2];
  TripRecord trip;
  std::vector<std::uint8_t> row;  // the first end's travel-matrix row

  PathQuery();
  bool is_location(int end) const;
};

// Expands the computed trip of `q` (its row is node A's, node_a = A, node_b = B) into legs,
// growing the list as the path needs. `split_states` splits a link that crosses a state line
// into the part up to the line and the rest. 0; 637 when the row's predecessors do not lead
// back to A; 900 after a user break (also in the status word).
int mtx_path_legs(KeyedFile* env, const MatrixHandle& h, const NetSettings& s, const PathQuery& q,
                  bool split_states, std::vector<PathLeg>& legs);

// Path Detail's ends: From then To; a location stands for its neighborhood node. The node
// indices go to node_a (From) and node_b (To). 0, 534, 626, 621, 638 or 636. The IDs are
// normalised in place.
int mtx_path_resolve_ends(KeyedFile* env, const MatrixHandle& h, char* from8, char* to8, PathQuery& q);

// The trip between the resolved ends (row of A, connectors, the network part) and its legs.
// 0, or the status of the first failing step (637, 537, 571, 900), which is not left in the
// status word.
int mtx_path_compute(KeyedFile* env, const MatrixHandle& h, const NetSettings& s, PathQuery& q,
                     bool split_states, std::vector<PathLeg>& legs);
