#include "mapview/map_extents.h"

#include <algorithm>
#include <cstring>

#include "process/app_process.h"
#include "records/coord_index_record.h"
#include "records/env_file.h"
#include "records/rec_access.h"

namespace {

std::int32_t clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// 2 * centre - point: the point on the far side of the centre.
std::int32_t mirror(std::int32_t centre, std::int32_t point) { return clamp32(2 * std::int64_t{centre} - point); }

bool sound(const ViewExtent& v) { return v.x_max > v.x_min && v.y_max > v.y_min; }

bool saved_view(char resume, const ProgramStateRecord* saved, ViewExtent& out) {
  if (resume != '1' || saved == nullptr) return false;
  std::memcpy(&out, saved->view, sizeof out);
  return sound(out);
}

// Widens `view` by every index record of `kind` ('a' locations, 'b' nodes) read on a second
// cursor of the environment, so no caller's cursor moves. True when there is one.
bool index_extent(char kind, ViewExtent& view, bool widen) {
  KeyedFile* env = env_state().file;
  if (env == nullptr) return false;
  KeyedFile* dup = kf_duplicate(env);
  if (dup == nullptr) return false;
  CoordIndexRecord r;
  std::memset(&r, ' ', sizeof r);
  bool any = false;
  for (std::int16_t rc = rec_access(kind, 'r', dup, &r, 1, 1); rc > 0; rc = rec_access(kind, 'n', dup, &r, 1, 0)) {
    any = true;
    if (!widen) break;
    map_extent_add_point(r.latitude, r.longitude, view);
  }
  kf_free_duplicate(dup);
  return any;
}

bool read_index(char kind, const char* id8, CoordIndexRecord& out) {
  KeyedFile* env = env_state().file;
  if (env == nullptr) return false;
  std::memset(&out, ' ', sizeof out);
  out.kind = kind;
  std::memcpy(out.id, id8, 8);
  return rec_access(kind, 'r', env, &out, 9, 9) > 0;
}

bool blank8(const char* id) {
  for (int i = 0; i < 8; ++i)
    if (id[i] != ' ' && id[i] != '\0') return false;
  return true;
}

bool extent_of(char kind, ViewExtent& view, char resume, const ProgramStateRecord* saved, std::int16_t divisor) {
  ViewExtent kept;
  if (saved_view(resume, saved, kept)) return index_extent(kind, kept, false);
  ViewExtent e = kEmptyExtent;
  if (!index_extent(kind, e, true)) return false;
  map_pad_extent(e, divisor);
  view = e;
  return true;
}

}  // namespace

void map_extent_add_point(std::int32_t y, std::int32_t x, ViewExtent& v) {
  if (x < v.x_min) v.x_min = x;
  if (x > v.x_max) v.x_max = x;
  if (y < v.y_min) v.y_min = y;
  if (y > v.y_max) v.y_max = y;
}

bool map_extent_from_locations(ViewExtent& view, char resume, const ProgramStateRecord* saved) {
  return extent_of('a', view, resume, saved, 20);
}

bool map_extent_from_nodes(ViewExtent& view, char resume, const ProgramStateRecord* saved) {
  return extent_of('b', view, resume, saved, 40);
}

void map_initial_extent(ViewExtent& view, char resume, const ProgramStateRecord* saved) {
  // A resumed start goes on with the view it handed over with, unless the saved state holds an
  // empty or inverted window (a damaged stack), which no zoom or pan could work from.
  if (saved_view(resume, saved, view)) return;
  // 761 and its answer are signals between the steps here: a status left set would hold off
  // every later step that waits for no pending status (the first route build among them).
  if (!map_extent_from_locations(view, '0', nullptr) && !map_extent_from_nodes(view, '0', nullptr)) {
    map_window_around_point(kFallbackLatitude, kFallbackLongitude, kFallbackRange, view);
    return;
  }
  map_fit_aspect(view);
}

int map_view_around_location(ViewExtent& view, const LocationRecord& l, char resume, const ProgramStateRecord* saved) {
  if (!map_has_coordinates(l.longitude, l.latitude)) {
    app_status() = kMsgNoCoordinates;
    return 16;
  }
  ViewExtent kept;
  if (saved_view(resume, saved, kept)) {
    view = kept;
    return 0;
  }
  ViewExtent e = kEmptyExtent;
  map_extent_add_point(l.latitude, l.longitude, e);
  CoordIndexRecord node;
  if (!blank8(l.node) && read_index('b', l.node, node)) {
    map_extent_add_point(node.latitude, node.longitude, e);
    map_extent_add_point(mirror(l.latitude, node.latitude), mirror(l.longitude, node.longitude), e);
  }
  map_pad_extent(e, 20);
  map_fit_aspect(e);
  view = e;
  return 0;
}

int map_view_around_node(ViewExtent& view, const NodeRecord& n, char resume, const ProgramStateRecord* saved) {
  if (!map_has_coordinates(n.longitude, n.latitude)) return 0;
  ViewExtent kept;
  if (saved_view(resume, saved, kept)) {
    view = kept;
    return 1;
  }
  ViewExtent e = kEmptyExtent;
  for (const LinkSlot& s : n.links) {
    if (blank8(s.to_node)) break;
    CoordIndexRecord to;
    if (!read_index('b', s.to_node, to)) continue;
    map_extent_add_point(to.latitude, to.longitude, e);
    map_extent_add_point(n.latitude, n.longitude, e);
    map_extent_add_point(mirror(n.latitude, to.latitude), mirror(n.longitude, to.longitude), e);
  }
  map_extent_add_point(n.latitude, n.longitude, e);
  map_pad_extent(e, 20);
  map_fit_aspect(e);
  view = e;
  return 1;
}
