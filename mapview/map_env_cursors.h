// Second cursors on the environment file for the map's walks: one walks an index, the other
// reads the records the walk names, and the caller's cursor stays where it was.
#pragma once

#include <cstring>

#include "records/coord_index_record.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/rec_access.h"

struct MapEnvCursors {
  KeyedFile* walk = nullptr;
  KeyedFile* read = nullptr;
  MapEnvCursors() {
    KeyedFile* env = env_state().file;
    if (env == nullptr) return;
    walk = kf_duplicate(env);
    read = kf_duplicate(env);
  }
  ~MapEnvCursors() {
    if (walk != nullptr) kf_free_duplicate(walk);
    if (read != nullptr) kf_free_duplicate(read);
  }
  MapEnvCursors(const MapEnvCursors&) = delete;
  MapEnvCursors& operator=(const MapEnvCursors&) = delete;
  bool ok() const { return walk != nullptr && read != nullptr; }
};

// The coordinate index record ('a' location, 'b' node) of an 8-character ID: false when there is
// none (the place has no coordinates).
inline bool map_read_index(KeyedFile* f, char kind, const char* id8, CoordIndexRecord& out) {
  std::memset(&out, ' ', sizeof out);
  out.kind = kind;
  std::memcpy(out.id, id8, 8);
  return f != nullptr && rec_access(kind, 'r', f, &out, 9, 9) > 0;
}
