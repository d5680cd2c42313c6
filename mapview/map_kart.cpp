/*
 * Runs the Kart map layer: opens the maps named in a record of the environment file, joins them to
 * one draw handle, and draws them for the current view. The functions share the single state that
 * map_kart_state returns. map_kart_start reads the record, opens the maps, builds the contexts and
 * the handle, and binds the hooks; map_kart_set_view turns program coordinates into a centre and
 * range; map_kart_draw applies these to each map in turn and places the labels last. Without a
 * handle or with an empty record, setting the view and drawing do nothing. A positive handle
 * status ends the program after everything is released, while a map that fails to open just
 * empties the record.
 */
#include "mapview/map_kart.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "mapview/binding/gk_binding.h"
#include "mapview/map_params.h"
#include "mapview/map_state.h"
#include "process/app_process.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "shell/dlg_dialogs.h"
#include "shell/field_format.h"

namespace {

constexpr std::int32_t kMapBuffer = 17000;
constexpr std::uint16_t kDisplayList = 64000;
constexpr std::uint16_t kItemBlock = 36;
constexpr std::int16_t kStartMask = 103;
constexpr std::int16_t kStartDetail = 2;

// The hooks, in the order they are bound.
struct HookBinding {
  int number;
  MdHook hook;
};
// The casts hide a mismatch from the compiler, so each number must stand beside the function whose
// parameters the draw library passes for it.
const HookBinding kHooks[] = {
    {kMdRetrieveBegin, reinterpret_cast<MdHook>(&map_kart_hook_retrieve_begin)},
    {kMdFeaturePart, reinterpret_cast<MdHook>(&map_kart_hook_feature_part)},
    {kMdRetrieveEnd, reinterpret_cast<MdHook>(&map_kart_hook_retrieve_end)},
    {kMdGetAttribute, reinterpret_cast<MdHook>(&map_kart_hook_get_attribute)},
    {kMdNextFeature, reinterpret_cast<MdHook>(&map_kart_hook_next_feature)},
    {kMdDrawBegin, reinterpret_cast<MdHook>(&map_kart_hook_draw_begin)},
    {kMdDrawEnd, reinterpret_cast<MdHook>(&map_kart_hook_draw_end)},
    {kMdFeatureBegin, reinterpret_cast<MdHook>(&map_kart_hook_feature_begin)},
    {kMdFeatureEnd, reinterpret_cast<MdHook>(&map_kart_hook_feature_end)},
    {kMdMoveTo, reinterpret_cast<MdHook>(&map_kart_hook_move_to)},
    {kMdLineTo, reinterpret_cast<MdHook>(&map_kart_hook_line_to)},
    {kMdDrawArea, reinterpret_cast<MdHook>(&map_kart_hook_draw_area)},
    {kMdDrawPoint, reinterpret_cast<MdHook>(&map_kart_hook_draw_point)},
    {kMdDrawText, reinterpret_cast<MdHook>(&map_kart_hook_draw_text)},
    {kMdTextSize, reinterpret_cast<MdHook>(&map_kart_hook_text_size)},
    {kMdFeatureStyle, reinterpret_cast<MdHook>(&map_kart_hook_feature_style)},
    {kMdAttributeStyle, reinterpret_cast<MdHook>(&map_kart_hook_attribute_style)},
    {kMdXformBegin, reinterpret_cast<MdHook>(&map_kart_hook_xform_begin)},
    {kMdXform, reinterpret_cast<MdHook>(&map_kart_hook_xform)},
    {kMdXformInv, reinterpret_cast<MdHook>(&map_kart_hook_xform_inv)},
    {kMdXformEnd, reinterpret_cast<MdHook>(&map_kart_hook_xform_end)},
};
static_assert(sizeof kHooks / sizeof kHooks[0] == 21);

// The record can name maps while none are open, since release_all leaves it alone, so the handle
// is tested as well.
bool running() {
  const KartMapState& k = map_kart_state();
  return k.record.count > 0 && k.handle != nullptr;
}

int map_count() {
  const std::int16_t n = map_kart_state().record.count;
  return n < 0 ? 0 : n > kKartMaxMaps ? kKartMaxMaps : n;
}

// A map name of the record: at most its 9 bytes, ended at the first zero.
std::string name_of(const KartRecord& r, int j) {
  return std::string(r.names[j], strnlen(r.names[j], kKartNameSize));
}
std::string directory_of(const KartRecord& r) {
  return std::string(r.directory, strnlen(r.directory, kKartDirSize));
}

// Everything the state holds, released: the maps, the handle and both contexts. The record stays.
void release_all() {
  KartMapState& k = map_kart_state();
  // The handle goes first because it was created over the contexts and maps released below. Each
  // pointer is set to null, so a second call finds nothing left to free.
  if (k.handle != nullptr) mdFree(k.handle);
  k.handle = nullptr;
  delete k.draw;
  k.draw = nullptr;
  // The style context lives in the first map's memory: freed with that map's allocator before
  // the map goes.
  if (k.style != nullptr) {
    // Fetched before the destructor runs, because it is reached through the object being
    // destroyed. The fallback matches the allocator that map_kart_start hands to the maps.
    void (*release)(void*) = k.style->first != nullptr ? k.style->first->memory.free : &map_kart_free;
    k.style->~KartStyleContext();
    release(k.style);
  }
  k.style = nullptr;
  for (KartOpenMap*& m : k.maps) {
    if (m != nullptr) map_kart_close_map(m);
    m = nullptr;
  }
}

[[noreturn]] void fatal(const std::string& text) {
  // The fatal exit puts its own line end after the text.
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  app_fatal_exit(t.c_str());
}

[[noreturn]] void fatal_after_release(const std::string& text) {
  release_all();
  gk_leave_graphics();
  fatal(text);
}

// Degrees times 10000 to world units; `sign` -1 turns a longitude positive west into the map
// data's positive east (done on the double, so the most negative value has a negation too).
std::int32_t world_of(std::int32_t v, int sign = 1) {
  // 180 degrees correspond to 2147483647, so 900000 (90 degrees) becomes 1073741823, or
  // -1073741823 with sign -1. The fraction is dropped, and values beyond the 32-bit range are held
  // at its ends.
  return fld_sat32(static_cast<std::int64_t>(sign * static_cast<double>(v) / 10000.0 * 2147483647.0 / 180.0));
}

void clear_record(KartRecord& r) {
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.key, "et", 2);
}

}  // namespace

KartMapState& map_kart_state() {
  static KartMapState state;
  return state;
}

// ---- The record ------------------------------------------------------------------------------

int map_kart_read_record() {
  KartRecord& r = map_kart_state().record;
  clear_record(r);
  KeyedFile* f = env_state().file;
  if (f == nullptr) return -1;
  // The read goes into a separate buffer, so a missing record (0) or a failed read (-1) leaves the
  // state's record cleared, with just its key set.
  std::uint8_t buffer[sizeof(KartRecord)] = {};
  std::memcpy(buffer, "et", 2);
  const std::int16_t got = kf_read(f, buffer, sizeof buffer, 1, 1);
  if (got <= 0) return got < 0 ? -1 : 0;
  // A record cut short keeps zeros for what it lacks; its key is the one asked for.
  std::memcpy(&r, buffer, sizeof r);
  std::memcpy(r.key, "et", 2);
  if (r.count < 0 || r.count > kKartMaxMaps) r.count = r.count < 0 ? 0 : kKartMaxMaps;
  r.directory[kKartDirSize - 1] = '\0';
  return 1;
}

void map_kart_write_record() {
  KartRecord& r = map_kart_state().record;
  std::memcpy(r.key, "et", 2);
  KeyedFile* f = env_state().file;
  if (f == nullptr || kf_write(f, &r, 2, sizeof r) != 0) fatal("\nError writing to environment file");
}

// ---- Memory ----------------------------------------------------------------------------------

void* map_kart_alloc(std::uint16_t size) { return std::malloc(size == 0 ? 1 : size); }
void map_kart_free(void* block) { std::free(block); }
void map_kart_memset(void* block, int value, std::uint16_t count) {
  if (block != nullptr) std::memset(block, value, count);
}

// ---- Open maps -------------------------------------------------------------------------------

KartOpenMap* map_kart_open_map(const char* directory, const char* name, const KartDrawMemoryOps* memory) {
  const MapMemoryOps& heap = mr_heap_memory_ops();
  MapMemoryOps ops = heap;
  // The pair is taken over only when complete, because a block must go back through the partner of
  // the function that supplied it. The map keeps its own copy for map_kart_close_map.
  if (memory != nullptr && memory->allocate != nullptr && memory->free != nullptr) {
    ops.allocate = memory->allocate;
    ops.free = memory->free;
  }
  static_assert(sizeof(KartOpenMap) <= 0xFFFF);
  void* block = ops.allocate(sizeof(KartOpenMap));
  if (block == nullptr) return nullptr;
  auto* m = new (block) KartOpenMap{};
  m->memory = ops;
  m->item_block = static_cast<std::uint8_t*>(ops.allocate(kItemBlock));
  if (m->item_block == nullptr) {
    ops.free(m);
    return nullptr;
  }
  std::memset(m->item_block, 0, kItemBlock);
  // Identifier, class code, type, attribute reference, the part's box.
  static constexpr std::uint16_t kKind[5] = {1, 2, 4, 5, 6};
  static constexpr std::uint16_t kRoom[5] = {4, 2, 1, 8, 16};
  // The five items share one block, and each must end before the next one's offset. The last takes
  // 16 bytes from offset 16 and ends at 32, within the 36 allocated; a larger item means changing
  // these tables and kItemBlock together.
  static constexpr std::uint16_t kAt[5] = {0, 4, 6, 8, 16};
  for (int i = 0; i < 5; ++i) m->items[i] = {kRoom[i], m->item_block + kAt[i], 0, kKind[i]};
  m->db = mrOpen(directory != nullptr ? directory : "", name != nullptr ? name : "", 1, kMapBuffer,
                 &mr_dos_file_ops(), &m->memory);
  // The open can fail with no database at all or with one that carries an error status. The second
  // kind is closed before the map is freed, because it was given a pointer to the memory functions
  // inside the map.
  if (m->db == nullptr || mrStatus(m->db) != kMrOk) {
    if (m->db != nullptr) {
      mrClearStatus(m->db);
      mrClose(m->db);
    }
    ops.free(m->item_block);
    ops.free(m);
    return nullptr;
  }
  m->retrieval = nullptr;
  return m;
}

void map_kart_clear_map(KartOpenMap* m) {
  if (m != nullptr) m->ref_count = 0;
}

void map_kart_close_map(KartOpenMap* m) {
  if (m == nullptr) return;
  // Copied out because the last free comes after the destructor has ended the object that holds
  // them.
  const MapMemoryOps ops = m->memory;
  ops.free(m->item_block);
  // The first reference block is part of the map itself, so the walk starts with the one after it.
  // The link is read before its block is freed.
  for (KartRefBlock* b = m->refs.next; b != nullptr;) {
    KartRefBlock* next = b->next;
    ops.free(b);
    b = next;
  }
  if (m->retrieval != nullptr) {
    mrClearStatus(m->retrieval);
    mrRetrieveEnd(m->retrieval);
  }
  // A status left by a failed read would keep the close from releasing the database.
  mrClearStatus(m->db);
  mrClose(m->db);
  m->~KartOpenMap();
  ops.free(m);
}

// ---- Check -----------------------------------------------------------------------------------

std::int16_t map_kart_check(KartDrawHandle* h, const char* text) {
  const std::int16_t status = mdStatus(h);
  char error[30] = {};
  mdErrorText(h, error, sizeof error);
  // Zero and negative statuses go back to the caller; a positive one does not return. The error
  // text is already in a local buffer by then, since the handle it came from is about to be freed.
  if (status <= 0) return status;
  if (h != nullptr) mdEndDraw(h);
  char message[160];
  std::snprintf(message, sizeof message, "%s Errno.%d: %s\n", text != nullptr ? text : "", status, error);
  fatal_after_release(message);
}

// ---- Start and end ---------------------------------------------------------------------------

int map_kart_start() {
  KartMapState& k = map_kart_state();
  if (k.handle != nullptr || k.draw != nullptr) map_kart_end();
  k.device_x0 = 0, k.device_x1 = 640, k.device_y0 = 0, k.device_y1 = 480;
  k.draw = new (std::nothrow) KartDrawContext{};
  if (k.draw == nullptr) fatal("Failed to initialize KART display device");
  k.memory = {&map_kart_alloc, &map_kart_free, &map_kart_memset};

  KartRecord& r = k.record;
  if (map_kart_read_record() < 0) {
    dlg_message("Error reading KART record in environment");
    r.count = 0;
  }
  if (r.count == 0) {
    release_all();
    return 0;
  }

  const std::string dir = directory_of(r);
  bool failed = false;
  // The loop goes on after a failure, so each map that cannot be opened gets its own message.
  for (int j = 0; j < map_count(); ++j) {
    const std::string name = name_of(r, j);
    k.maps[j] = map_kart_open_map(dir.c_str(), name.c_str(), &k.memory);
    if (k.maps[j] == nullptr) {
      failed = true;
      char text[120];
      std::snprintf(text, sizeof text, "Failed to open Map %s%s ", dir.c_str(), name.c_str());
      dlg_message(text);
    }
  }
  if (failed || k.maps[0] == nullptr) {
    // A map that is gone empties the choice: the map window shows no Kart layer until maps are
    // chosen again.
    release_all();
    clear_record(r);
    map_kart_write_record();
    return 0;
  }

  KartOpenMap* first = k.maps[0];
  MrPoint centre{}, half{};
  mrExtent(first->db, &centre, &half);
  k.centre_x = centre.x, k.centre_y = centre.y, k.range_x = half.x, k.range_y = half.y;

  static_assert(sizeof(KartStyleContext) <= 0xFFFF);
  void* style_block = first->memory.allocate(sizeof(KartStyleContext));
  if (style_block == nullptr) fatal_after_release("Couldn't initialize interpretation.");
  k.style = new (style_block) KartStyleContext{};
  k.style->draw = k.draw;
  k.style->first = first;

  KartDrawHandle* h = mdCreate(first, k.draw, k.style, &k.memory, kDisplayList);
  if (h == nullptr) fatal_after_release("Problem initializing KART KartDraw!\n");
  k.handle = h;
  // Stricter than map_kart_check, which would let a negative status pass.
  if (mdStatus(h) != 0) fatal_after_release("KART: Couldn't initialize KartDraw!\n");
  map_kart_check(h, "Problem initializing KartDraw");
  k.style->handle = h;
  for (int j = 0; j < map_count(); ++j) k.maps[j]->handle = h;
  for (const HookBinding& b : kHooks) mdBindHook(h, b.number, b.hook);

  k.retrieve_mask = kStartMask;
  k.detail = kStartDetail;
  // Each setting is checked at once, so a fatal message names the step that failed. The label
  // limits, mask and detail are starting values that map_kart_draw replaces; the area limits are
  // set nowhere else here.
  mdSetDeviceWindow(h, k.device_x0, k.device_x1, k.device_y0, k.device_y1, 1, 1);
  map_kart_check(h, "Problem setting window coordinates. ");
  mdSetCenter(h, k.centre_x, k.centre_y);
  map_kart_check(h, "Problem setting center. ");
  mdSetRange(h, k.range_x, k.range_y);
  map_kart_check(h, "Problem setting range of map. ");
  mdSetRetrieveMask(h, k.retrieve_mask);
  map_kart_check(h, "Problem setting retrieve mask. ");
  first->detail = k.detail;
  mdSetDetail(h, k.detail);
  map_kart_check(h, "Problem setting map detail level. ");
  mdSetMaxPointLabels(h, 5);
  map_kart_check(h, "Problem setting max point labels");
  mdSetMaxLineLabels(h, 15);
  map_kart_check(h, "Problem setting max line labels");
  mdSetMaxAreaPoints(h, 1000);
  map_kart_check(h, "Problem setting max area points");
  mdSetMaxAreaBoundaries(h, 1);
  map_kart_check(h, "Problem setting max area boundaries");
  return 0;
}

int map_kart_end() {
  // Releases even when no layer is running, because a context may be left over. With a running
  // layer, a pending positive status ends the program in the check below.
  if (!running()) {
    release_all();
    return 0;
  }
  map_kart_check(map_kart_state().handle, "Problem with ending the drawing process");
  release_all();
  return 0;
}

// ---- View and drawing ------------------------------------------------------------------------

std::int16_t map_kart_detail_for(std::int32_t range_y, const std::int16_t mileage[4]) {
  // range_y is half the view's height, and 4294967294 units make the full circle of 24856.84
  // miles. A view one degree high is therefore about 69 miles, and with limits 10, 50, 100 and 500
  // it gets level 2. The first limit above the height wins, so the limits must rise.
  const double miles = (2.0 * range_y) * 24856.84 / 4294967294.0;
  for (std::int16_t level = 0; level < 4; ++level)
    if (miles < mileage[level]) return level;
  return 4;
}

std::uint32_t map_kart_retrieve_mask(bool parks_or_water, std::int16_t point_labels) {
  // With neither option the mask is 0x06; with both it is 0x67, the same value as kStartMask.
  return 0x06u | (parks_or_water ? 0x60u : 0u) | (point_labels != 0 ? 0x01u : 0u);
}

int map_kart_set_view(std::int32_t y_min, std::int32_t y_max, std::int32_t x_min, std::int32_t x_max) {
  if (!running()) return 0;
  KartMapState& k = map_kart_state();
  // Kept in 64 bits because the difference of two 32-bit positions can overflow 32 bits. Negating
  // the longitudes reverses their order, which the absolute values further down allow for.
  const std::int64_t ya = world_of(y_min), yb = world_of(y_max);
  // The program's longitudes are positive west, the map data's positive east.
  const std::int64_t xa = world_of(x_min, -1), xb = world_of(x_max, -1);
  k.centre_y = fld_sat32(static_cast<std::int64_t>(ya / 2.0 + yb / 2.0));
  k.centre_x = fld_sat32(static_cast<std::int64_t>(xa / 2.0 + xb / 2.0));
  k.range_y = fld_sat32(std::llabs((ya - yb) / 2));
  // The middle latitude in radians, 2147483647 units being pi. Its cosine narrows the longitude
  // span towards the poles: at 60 degrees the span is multiplied by 0.5.
  const double middle = static_cast<double>((ya + yb) / 2) * 3.141592654 / 2147483647.0;
  k.range_x = fld_sat32(static_cast<std::int64_t>(std::fabs(static_cast<double>(xa - xb) * std::cos(middle))));
  mdSetCenter(k.handle, k.centre_x, k.centre_y);
  map_kart_check(k.handle, "Problem setting center. ");
  mdSetRange(k.handle, k.range_x, k.range_y);
  return map_kart_check(k.handle, "Problem setting range of map. ");
}

int map_kart_draw(std::int16_t detail_mode, std::int16_t, std::int16_t) {
  if (!running()) return 0;
  KartMapState& k = map_kart_state();
  KartParamRecord params;
  map_kart_params_read(params);
  // Mode 68 picks the level from the height last set by map_kart_set_view, or from the first map's
  // extent before that. Any other mode is used as the level itself.
  const std::int16_t level =
      detail_mode == 68 ? map_kart_detail_for(k.range_y, params.mileage) : detail_mode;
  KartDrawHandle* h = k.handle;
  for (int j = 0; j < map_count(); ++j) {
    // References counted in an earlier redraw must not carry over into this one. A null map is
    // accepted.
    map_kart_clear_map(k.maps[j]);
    map_kart_check(h, "Problem clearing map handle");
  }
  mdSetMaxPointLabels(h, params.point_labels);
  map_kart_check(h, "Problem setting max point labels. ");
  mdSetMaxLineLabels(h, params.line_labels);
  map_kart_check(h, "Problem setting max line labels. ");
  mdSetDeviceWindow(h, k.device_x0, k.device_x1, k.device_y0, k.device_y1, 1, 1);
  map_kart_check(h, "Problem setting window of retrieval. ");
  mdBeginDraw(h);
  map_kart_check(h, "Problem beginning the drawing process. ");
  const LayerFlags& layers = map_state().layers;
  for (int j = 0; j < map_count(); ++j) {
    KartOpenMap* m = k.maps[j];
    if (m == nullptr) continue;
    mdSetCenter(h, k.centre_x, k.centre_y);
    map_kart_check(h, "Problem setting center. ");
    mdSetRange(h, k.range_x, k.range_y);
    map_kart_check(h, "Problem setting range of map. ");
    k.retrieve_mask =
        map_kart_retrieve_mask(layers[kLyKartParks] != 0 || layers[kLyKartWater] != 0, params.point_labels);
    mdSetRetrieveMask(h, k.retrieve_mask);
    map_kart_check(h, "Problem setting retrieve mask. ");
    k.detail = level;
    k.maps[0]->detail = level;
    mdSetDetail(h, level);
    map_kart_check(h, "Problem setting map detail level. ");
    k.style->handle = h;
    m->handle = h;
    // One handle serves all maps, so each becomes its database in turn, just before its mdDraw.
    // All of them are drawn between a single mdBeginDraw and mdEndDraw.
    mdSetDatabase(h, m);
    map_kart_check(h, "Problem setting database handle. ");
    mdDraw(h);
    map_kart_check(h, "Problem with drawing procedure. ");
  }
  // The names of every map are placed together, so labels of one map keep clear of another's.
  mdPlaceLabels(h);
  map_kart_check(h, "Problem with labeling. ");
  mdEndDraw(h);
  map_kart_check(h, "Problem with End Drawing. ");
  return 0;
}
