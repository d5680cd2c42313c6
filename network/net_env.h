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

// A reader of the neighborhood node ID of every location, in key order.
MtxLocationReader net_env_location_reader(KeyedFile* env);

// Loads the network of the environment into a new in-memory matrix and makes it the loaded one
// (mtx_mem_load_nodes, mtx_mem_load_links, mtx_mem_finish). Returns the status word: 0; 190
// with a matrix of no node; 900 (user break) or a read error with no matrix. What the load left
// out is kept with the loaded matrix (net_state().left_out).
int net_env_load_in_memory(KeyedFile* env, const NetSettings& s);
