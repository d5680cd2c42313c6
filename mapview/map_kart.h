// Kart map data in the map window: the environment's record of chosen Kart maps, the state of
// the maps opened from it with the KartDraw handle and the two contexts it works with, starting,
// drawing, re-centring and ending it, the check after every KartDraw call, and the functions
// bound to KartDraw's hooks (retrieval through the map library, drawing through the graphics
// kernel, the styles per feature class, the view transform) with the highway shields.
#pragma once

#include <cstdint>

#include "kartmap/md_draw.h"
#include "kartmap/md_geometry.h"
#include "kartmap/mr_map.h"
#include "records/record_layout.h"

inline constexpr int kKartMaxMaps = 25;
inline constexpr int kKartNameSize = 9;
inline constexpr int kKartDirSize = 50;
inline constexpr int kKartRefBlock = 200;  // attribute references per chained block

// ---- The environment record "et" -------------------------------------------------------------
#pragma pack(push, 1)
struct KartRecord {
  char key[2];                                // "et"
  char directory[kKartDirSize];               // ends with '\' unless empty; zero-terminated
  char names[kKartMaxMaps][kKartNameSize];    // 6-character map codes, zero-filled
  std::uint8_t reserved;
  std::int16_t count;                         // number of maps
};
#pragma pack(pop)
static_assert(sizeof(KartRecord) == 280);
KV_FIELD_AT(KartRecord, directory, 2);
KV_FIELD_AT(KartRecord, names, 52);
KV_FIELD_AT(KartRecord, reserved, 277);
KV_FIELD_AT(KartRecord, count, 278);

// ---- Contexts and open maps ------------------------------------------------------------------
// KartDraw's user value: what the drawing hooks draw with.
struct KartDrawContext {
  std::int16_t colour = 0;
  std::int16_t char_w = 8, char_h = 8;
  std::int16_t x0 = 0, y0 = 0, x1 = 639, y1 = 479;
  std::int16_t line_style = 1;
};

// A label style block: the renderer hands it back to the attribute style hook.
struct KartStyleBlock {
  std::int32_t unused = 0;
  std::int32_t text_class = 0;  // 1 area, 2 line, 3 point names; 100 the data notice
};

struct KartOpenMap;

// KartDraw's transform value: what the style and transform hooks work with. Its transform is
// the one of the last drawing, which the feature picking inverts.
struct KartStyleContext {
  KartDrawContext* draw = nullptr;
  KartOpenMap* first = nullptr;
  KartDrawHandle* handle = nullptr;
  XformMatrix xform;
  KartStyleBlock area_names{0, 1}, line_names{0, 2}, point_names{0, 3}, notice{0, 100};
};

// A block of attribute references; the first lives in the open map, the rest are chained.
struct KartRefBlock {
  FeatureId refs[kKartRefBlock];
  KartRefBlock* next = nullptr;
};

struct KartOpenMap {
  MapMemoryOps memory;
  MapDatabaseHandle* db = nullptr;
  MapDatabaseHandle* retrieval = nullptr;  // null between retrievals
  std::int32_t centre[2] = {}, half[2] = {};
  std::int16_t detail = 0;
  std::uint32_t mask = 0;                   // KartDraw's retrieve mask
  // The item results of a packet (kinds 1, 2, 4, 5, 6) and the block they point into.
  AttributeResult items[5];
  std::uint8_t* item_block = nullptr;
  FeatureInfo info;
  std::int16_t in_feature = 0;
  // Attribute references of this drawing: they must outlive the retrievals until the labels
  // are placed.
  KartRefBlock refs;
  std::int32_t ref_count = 0;
  KartDrawHandle* handle = nullptr;
};

// ---- The state -------------------------------------------------------------------------------
struct KartMapState {
  KartRecord record{};                     // as last read; a count of 0 means stopped
  std::int16_t device_x0 = 0, device_x1 = 640, device_y0 = 0, device_y1 = 480;
  std::int32_t centre_x = 0, centre_y = 0, range_x = 0, range_y = 0;  // world units
  std::uint32_t retrieve_mask = 0;
  std::int16_t detail = 0;                 // the level of the last drawing
  KartOpenMap* maps[kKartMaxMaps] = {};    // slot j holds record.names[j]
  KartDrawContext* draw = nullptr;
  KartStyleContext* style = nullptr;
  KartDrawHandle* handle = nullptr;
  KartDrawMemoryOps memory;                // what the maps and KartDraw allocate with
};
KartMapState& map_kart_state();

// ---- The record ------------------------------------------------------------------------------
// Into the state's record, cleared and keyed first: 1 read, 0 no record, -1 a read error (or no
// environment open); without a record the count is 0.
int map_kart_read_record();
// The state's record into the environment; a failure ends the program.
void map_kart_write_record();

// ---- Life cycle ------------------------------------------------------------------------------
int map_kart_start();
// Draws every open map for the current view; detail mode 68 takes the level from the view's
// height, any other value is the level itself.
int map_kart_draw(std::int16_t detail_mode, std::int16_t unused1 = 0, std::int16_t unused2 = 0);
// The view box in 1/10000 degree, longitudes positive west; the last check's result.
int map_kart_set_view(std::int32_t y_min, std::int32_t y_max, std::int32_t x_min, std::int32_t x_max);
int map_kart_end();
// KartDraw's status after a call: 0 and warnings (below 0) come back; an error releases
// everything and ends the program.
std::int16_t map_kart_check(KartDrawHandle* h, const char* text);

// The detail level for detail mode 68: by the view's height in miles against the four display
// level ranges.
std::int16_t map_kart_detail_for(std::int32_t range_y, const std::int16_t mileage[4]);
// The retrieve mask of a drawing: lines always, areas with parks or water shown, points with
// point labels.
std::uint32_t map_kart_retrieve_mask(bool parks_or_water, std::int16_t point_labels);

// ---- Open maps -------------------------------------------------------------------------------
// Null when the map cannot be opened; without a memory table the C heap is used.
KartOpenMap* map_kart_open_map(const char* directory, const char* name, const KartDrawMemoryOps* memory);
void map_kart_clear_map(KartOpenMap* m);
void map_kart_close_map(KartOpenMap* m);

// KartDraw's memory table.
void* map_kart_alloc(std::uint16_t size);
void map_kart_free(void* block);
void map_kart_memset(void* block, int value, std::uint16_t count);

// ---- Hooks -----------------------------------------------------------------------------------
// Retrieval (first argument: the open map).
int map_kart_hook_retrieve_begin(void* db, std::int16_t detail, std::int32_t* centre, std::int32_t* range,
                                 std::uint32_t mask);
int map_kart_hook_feature_part(void* db, MapFeature* f, std::int16_t capacity, std::int32_t* points);
int map_kart_hook_next_feature(void* db);
int map_kart_hook_retrieve_end(void* db);
int map_kart_hook_get_attribute(void* db, void* reference, void* style, std::int16_t* code, std::int16_t size,
                                char* text);
// Drawing (first argument: the drawing context); device y grows upward.
int map_kart_hook_draw_begin(void* user);
int map_kart_hook_draw_end(void* user);
int map_kart_hook_feature_begin(void* user, MapFeature* f);
int map_kart_hook_feature_end(void* user, MapFeature* f);
int map_kart_hook_move_to(void* user, std::int32_t x, std::int32_t y);
int map_kart_hook_line_to(void* user, std::int32_t x, std::int32_t y);
int map_kart_hook_draw_area(void* user, std::int16_t boundaries, std::int16_t* counts, std::int32_t* points);
int map_kart_hook_draw_point(void* user, std::int32_t x, std::int32_t y);
int map_kart_hook_draw_text(void* user, const char* text, std::int16_t length, std::int32_t x, std::int32_t y,
                            std::int32_t angle, KartDrawHandle* h);
int map_kart_hook_text_size(void* user, const char* text, std::int16_t length, std::int32_t* width,
                            std::int32_t* height);
// Styles and the transform (first argument: the style context).
int map_kart_hook_feature_style(void* xform, MapFeature* f, std::int16_t* style);
int map_kart_hook_attribute_style(void* xform, void* style, std::int16_t code, const char* text, std::int16_t one,
                                  char* out, std::int16_t size, std::int16_t* length);
int map_kart_hook_xform_begin(void* xform, std::int16_t* window, std::int32_t rotation, std::int32_t* centre,
                              std::int32_t* range);
int map_kart_hook_xform(void* xform, std::int16_t parts, std::int16_t* counts, std::int32_t* points);
int map_kart_hook_xform_inv(void* xform, std::int16_t parts, std::int16_t* counts, std::int32_t* points);
int map_kart_hook_xform_end(void* xform);

// ---- Shields ---------------------------------------------------------------------------------
// Every shield is 28 by 22.
int map_kart_shield_size(void* user, std::int16_t code, std::int32_t* width, std::int32_t* height);
// Draws the shield of code 129 (interstate), 130 (US) or 131 (state) with its lower-left corner
// at (x, y) in device units and moves the point to where its number goes; other codes draw
// nothing.
int map_kart_draw_shield(void* user, std::int32_t* x, std::int32_t* y, std::int16_t code);
