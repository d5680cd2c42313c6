// Inside the renderer: the handle's fields and the label records of the display list, shared by
// the drawing passes and the label placement. Nothing outside kartmap includes this.
#pragma once

#include <cstdint>
#include <cstring>

#include "kartmap/md_draw.h"

namespace md_internal {

inline constexpr std::uint16_t kLive = 26610;
inline constexpr std::uint16_t kFreed = 38925;
inline constexpr int kHookSlots = 27;  // by number; 14, 19 and 20 have none
// Display-list records link by their offset from the list's base; this one ends a list.
inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Label records in the display list. Allocations are 4-aligned, so they are packed to 4 and the
// caller's pointers they keep sit at 4-byte offsets.
#pragma pack(push, 4)
struct LineLabelEntry {
  std::uint32_t next;
  std::uint32_t runs;  // newest first
  std::int32_t id[2];
  void* style;
  void* database;
  void* attributes;
  std::int16_t rank;
  std::int16_t flags;  // kPlaced, kNoLabel
  std::int16_t line_width;
};
struct LabelRun {
  std::uint32_t next;
  std::int32_t length;  // the sum of the steps' approximate lengths
  std::int16_t x, y;    // the start, in device units
  std::uint32_t first, last;  // its steps, consecutive in the list; kNone while it has none
};
struct LabelStep {
  std::int16_t dx, dy;
};
struct PointLabelEntry {
  std::uint32_t next;
  void* database;
  void* attributes;
  void* style;
  std::int16_t flags;
  std::int16_t x, y;
  std::int16_t a, b;  // the point-label offset values when the entry was made
};
struct LabelRect {
  std::uint32_t next;
  std::int16_t x0, y0, x1, y1;
};
#pragma pack(pop)
static_assert(sizeof(LabelRun) == 20 && sizeof(LabelStep) == 4 && sizeof(LabelRect) == 12);
// Label entries take the 50 bytes (52 with the rounding) they always took, whatever a host's
// pointers make of the structs, so a display list holds as many labels everywhere.
inline constexpr std::uint16_t kEntryBytes = 50;
static_assert(sizeof(LineLabelEntry) <= kEntryBytes && sizeof(PointLabelEntry) <= kEntryBytes);
inline constexpr std::int16_t kPlaced = 1;
inline constexpr std::int16_t kNoLabel = 2;

}  // namespace md_internal

struct KartDrawHandle {
  void* database;
  void* user;
  void* xform;
  // Display list.
  std::uint8_t* list_block;
  std::uint8_t* list_base;
  std::uint32_t list_size;
  std::uint32_t cursor;       // bottom-up allocations, from the base
  std::uint32_t limit;        // the start of the label area
  std::uint32_t end;
  std::uint32_t rect_cursor;  // placed-label rectangles, upward from the label area
  std::uint32_t label_rects;  // offsets of the list heads, md_internal::kNone when empty
  std::uint32_t line_labels;
  std::uint32_t point_labels;
  std::int32_t point_label_count, run_count, line_label_count;
  MdHook hooks[md_internal::kHookSlots];
  KartDrawMemoryOps memory;
  std::int32_t centre[2];
  std::int32_t range[2];
  std::int32_t rotation;
  std::int16_t detail;
  std::int16_t x0, y0, x1, y1, width, height, aspect_x, aspect_y;
  std::uint32_t setup;
  std::int16_t area_points_cap;
  std::int32_t* area_points;
  std::int16_t area_boundaries_cap;
  std::int16_t* area_boundaries;
  std::int16_t drawing;
  std::uint16_t magic;
  std::int16_t status;
  std::int16_t hook_status;
  std::int16_t max_line_labels, max_point_labels, label_step;
  std::uint32_t retrieve_mask;
  std::int16_t line_width;
  std::int16_t point_label_a, point_label_b;
  std::int32_t stat_points, stat_segments;
};

namespace md_internal {

inline bool valid(const KartDrawHandle* h) { return h != nullptr && h->magic == kLive; }

template <typename F>
F hook(const KartDrawHandle* h, int number) {
  return reinterpret_cast<F>(h->hooks[number]);
}

// A hook's result: false (status 2, its value kept) when it failed.
inline bool ran(KartDrawHandle* h, int rc) {
  if (rc == 0) return true;
  h->hook_status = static_cast<std::int16_t>(rc);
  h->status = kMdHookFailed;
  return false;
}

// A hook counts as bound only with a function in its slot, so a drawing never calls a null one.
inline bool bound(const KartDrawHandle* h, int number) { return h->hooks[number] != nullptr; }

// The record at an offset of the display list.
template <typename T>
T* at(const KartDrawHandle* h, std::uint32_t offset) {
  return reinterpret_cast<T*>(h->list_base + offset);
}

// Label entries left by the passes; each returns kNone (and the pass notes -4) when the display
// list has no room. The line entry is the feature's own when this database already has one.
std::uint32_t line_label_entry(KartDrawHandle* h, const MapFeature& f, std::int16_t style);
std::uint32_t label_run_begin(KartDrawHandle* h, std::uint32_t entry, std::int32_t x, std::int32_t y);
bool label_run_step(KartDrawHandle* h, std::uint32_t run, std::int32_t dx, std::int32_t dy);
std::uint32_t point_label_entry(KartDrawHandle* h, const MapFeature& f, std::int32_t x, std::int32_t y,
                                std::int16_t style);

}  // namespace md_internal
