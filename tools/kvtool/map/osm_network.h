// The street network of an environment from an OpenStreetMap extract: the driveable ways cut
// into links at their intersections and ends, which become the nodes; one-way streets and
// roundabouts stay one-way; a second way between the same two nodes (or a way back to its own
// start) is split at an interior point, since a node holds one link to each neighbour.
#pragma once

#include <map>
#include <string>

#include "records/node_record.h"
#include "tools/kvtool/map/osm_reader.h"

namespace osmnet {

struct Network {
  std::map<std::string, NodeRecord> nodes;  // by 8-character ID
  long links = 0;          // link slots written (a two-way link counts twice)
  long one_way = 0;        // one-way links
  long split = 0;          // links split at an interior point so two nodes keep one link
  long left_out = 0;       // links a node had no free slot for (seven at most)
  long ways = 0;           // driveable ways taken
};

// Builds the network; distances in tenths of a kilometre or of a mile, rounded to the nearest
// tenth (at least one tenth). false with `error` when the extract has no driveable way.
bool build(const osm::Data& data, bool kilometres, Network& out, std::string& error);

// Writes the nodes (with their index records) into the environment at a host path, in held
// batches; refuses, writing nothing, when one of the nodes is there already.
bool write(const std::string& env_path, const std::map<std::string, NodeRecord>& nodes, std::string& error);

// The environment's distance unit: true for kilometres (header byte 41); false when it has no
// header.
bool environment_in_kilometres(const std::string& env_path);

}  // namespace osmnet
