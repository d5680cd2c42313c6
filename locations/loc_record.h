// What every part of the desk does with a location record: find it by ID, make a new one, build
// its label and map label, tie it to the nearest node of the street network, and copy the zone
// codes of the plotted locations for a zone class.
#pragma once

#include <cstdint>
#include <vector>

#include "records/coord_index_record.h"
#include "records/kf.h"
#include "records/location_record.h"

inline constexpr std::int16_t kLocBlankId = 621;
inline constexpr std::int16_t kLocNotFound = 540;
inline constexpr std::uint16_t kLocNearestLimit = 30000;  // tenths of the distance unit

// The index 0..8 of a route class byte '1'..'9'; -1 for any other byte. Every use of a class
// byte as an index into the nine route-class sections goes through here.
int loc_route_class_index(char digit);

// The ID (8 characters) is normalised in place; 621 blank, 540 missing or unreadable, 0 read.
std::int16_t loc_find(char* id8, LocationRecord& record);
// A new location that keeps the ID already in the record.
void loc_init_record(LocationRecord& record);
// The template record's ID of a location type: '*', the type and four blanks.
void loc_template_id(const char type[3], char out_id[8]);
// The 24-character label (not terminated), from the identifier, the ID or the environment's
// label picture.
void loc_label_text(const LocationRecord& record, char out24[24]);
// The map label, trailing blanks cut and terminated (25 bytes): mode 41 the ID, 42 the label,
// 43 the city; the location's own entry in the map-label list replaces the mode.
void loc_map_label(const LocationRecord& record, std::int16_t mode, char out25[25]);

// Steps through the locations in key order on one handle, so that a walk survives the writes
// made between its steps: `first` reads the first location, otherwise the one after the ID the
// record holds. False at the end or on a read error.
bool loc_walk(KeyedFile* env, LocationRecord& record, bool first);

// The nearest node (by the straight-line distance of the environment's unit) to the location's
// coordinates, walking the node index records in key order: blank when none is closer than
// 30000. Ties keep the node first in key order.
void loc_nearest_node(const LocationRecord& record, char out_id[8]);
void loc_nearest_node_in(KeyedFile* env, bool kilometres, const LocationRecord& record, char out_id[8]);
// With flag 1 the neighbourhood node becomes the nearest node when there is one and it differs
// (the network's derived files are then stale); 2 and nothing done for any other flag. Changes
// the record in memory only.
int loc_attach_node(LocationRecord& record, std::int16_t flag);

// An index of the node index records of one environment in a grid of cells, inside the
// nearest-node search above: while one lives, loc_nearest_node_in over its file and unit answers
// from it, with the walk's answers, instead of reading every node record for each location. For
// runs over many locations during which no node is added, moved or deleted.
class LocNearestNodeIndex {
 public:
  // Reads every node index record of the environment and puts the index in place.
  LocNearestNodeIndex(KeyedFile* env, bool kilometres);
  ~LocNearestNodeIndex();
  LocNearestNodeIndex(const LocNearestNodeIndex&) = delete;
  LocNearestNodeIndex& operator=(const LocNearestNodeIndex&) = delete;
  std::size_t size() const { return nodes_.size(); }

 private:
  friend void loc_nearest_node_in(KeyedFile* env, bool kilometres, const LocationRecord& record, char out_id[8]);
  void build();
  void nearest(std::int32_t longitude, std::int32_t latitude, char out_id[8]) const;
  KeyedFile* env_ = nullptr;
  const LocNearestNodeIndex* previous_ = nullptr;  // the index in place before this one
  std::vector<CoordIndexRecord> nodes_;  // key order
  std::vector<std::vector<int>> cells_;  // indexes into nodes_, ascending
  bool km_ = false;
  std::int32_t x0_ = 0, y0_ = 0, cw_ = 1, ch_ = 1;
  int nx_ = 0, ny_ = 0;
  std::int32_t max_abs_lat_ = 0;
};

// For zone class 0..4: each plotted location's zone code of that class into the plotted table,
// and the zone filter to blanks. A location that cannot be read keeps its code.
void zon_fill_zone_table(std::int16_t zone_class);
