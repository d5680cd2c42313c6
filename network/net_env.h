// The network's view of an open environment file: the header's network fields, the node
// records in key order, and the neighborhood nodes of the locations.
#pragma once

#include <string>
#include <vector>

#include "network/mtx_load.h"
#include "network/net_settings.h"
#include "records/kf.h"

// The network fields of the environment header, or the defaults when it has none.
NetSettings net_env_settings(KeyedFile* env);
// Sets the header's matrix-in-memory flag; false when there is no header or the write failed.
bool net_env_set_in_memory(KeyedFile* env, bool in_memory);

// A reader of the environment's node records in key order.
MtxNodeReader net_env_node_reader(KeyedFile* env);

// The neighborhood node ID (8 characters) of every location, blank ones left out. A user break
// ends the reading and stays in the status word, so the build that follows stops too.
std::vector<std::string> net_env_neighborhood_nodes(KeyedFile* env);

// Loads the network of the environment into a new in-memory matrix. 0 or a status, which is
// also left in the status word.
int net_env_load_in_memory(KeyedFile* env, const NetSettings& s, std::string* detail = nullptr);
