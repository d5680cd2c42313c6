/*
 * Keeps the settings of a map drawing in a handle and draws areas, lines and points through hook
 * functions bound by the caller, which fetch features, transform coordinates and do the output.
 * After mdCreate the caller binds the hooks and sets the device window; both are recorded as bits
 * in setup, and mdDraw runs only when all sixteen are present. A drawing is mdBeginDraw, mdDraw,
 * mdEndDraw, in that order. The passes share the area point buffer and a display list in which
 * line and point labels are collected. Results are left in the handle's status, where warnings are
 * found even when a call returns 0.
 */
#include "kartmap/md_draw.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "kartmap/md_geometry.h"
#include "kartmap/md_handle.h"

namespace {

using md_internal::valid;
using md_internal::kLive;
using md_internal::kFreed;

// The setup bit of a hook number, 0 for the hooks a drawing can do without.
std::uint32_t setup_bit(int number) {
  // Fifteen hooks have a bit. The missing one, 0x0020, belongs to the device window and is set by
  // mdSetDeviceWindow; together they make the 0xFFFF that mdDraw asks for.
  switch (number) {
    case kMdRetrieveBegin: return 0x0001;
    case kMdFeaturePart: return 0x0002;
    case kMdRetrieveEnd: return 0x0004;
    case kMdGetAttribute: return 0x0008;
    case kMdNextFeature: return 0x0010;
    case kMdDrawBegin: return 0x0040;
    case kMdFeatureBegin: return 0x0080;
    case kMdMoveTo: return 0x0100;
    case kMdLineTo: return 0x0200;
    case kMdDrawText: return 0x0400;
    case kMdTextSize: return 0x0800;
    case kMdFeatureStyle: return 0x1000;
    case kMdAttributeStyle: return 0x2000;
    case kMdXformBegin: return 0x4000;
    case kMdXform: return 0x8000;
    default: return 0;
  }
}

// Indexed by status + 9, so the order is fixed: status -9 is the first text, 0 is "OK" at index 9,
// and 20 is the last. mdBeginDraw's numbers for missing hooks, 4 to 18, rely on the same order.
const char* const kTexts[] = {
    "feature not found", "XformInv hook not bound", "display list empty", "can not modify parameter value",
    "value outside of valid range", "buffer too small", "map context not defined", "DrawArea hook not bound",
    "DrawPoint hook not bound", "OK", "not a KartDraw handle", "hook returned non-zero status",
    "unable to allocate memory", "DrawBegin hook not bound", "FeatureBegin hook not bound", "MoveTo hook not bound",
    "LineTo hook not bound", "DrawText hook not bound", "TextSize hook not bound", "RetrieveBegin hook not bound",
    "FeaturePart hook not bound", "NextFeature hook not bound", "RetrieveEnd hook not bound",
    "GetAttribute hook not bound", "FeatureStyle hook not bound", "AttributeStyle hook not bound",
    "XformBegin hook not bound", "Xform hook not bound", "Device window not set", "necessary setup not done"};
// One text for each status from -9 to 20; mdErrorText indexes within those limits.
static_assert(sizeof kTexts / sizeof kTexts[0] == 30);

// Leaves the result in the handle as well as returning it, so mdStatus and mdErrorText can report
// it later.
int done(KartDrawHandle* h, std::int16_t status) {
  h->status = status;
  return status;
}

// Replaces an area buffer by one of `count` entries of `each` bytes.
template <typename T>
int resize_buffer(KartDrawHandle* h, T*& buffer, std::int16_t& capacity, std::int16_t count, int each) {
  // An unchanged size keeps the buffer and its contents; any other size starts with a cleared one.
  if (count == capacity && buffer != nullptr) return done(h, kMdOk);
  // The old buffer goes before the new one is asked for, so a failure leaves no buffer and a
  // capacity of 0. mdDraw takes the null pointer as a sign to allocate its default size.
  if (buffer != nullptr) h->memory.free(buffer);
  buffer = nullptr;
  capacity = 0;
  const std::uint32_t bytes = static_cast<std::uint32_t>(count) * static_cast<std::uint32_t>(each);
  // The allocator takes a 16-bit size. At 8 bytes a point 8191 points make 65528 bytes and fit,
  // while 8192 make 65536 and are refused.
  if (bytes > 0xFFFF) return done(h, kMdNoMemory);
  void* b = h->memory.allocate(static_cast<std::uint16_t>(bytes));
  if (b == nullptr) return done(h, kMdNoMemory);
  h->memory.fill(b, 0, static_cast<std::uint16_t>(bytes));
  buffer = static_cast<T*>(b);
  capacity = count;
  return done(h, kMdOk);
}

}  // namespace

// Null comes back only when the allocate or fill function is missing or the handle itself cannot
// be allocated. Later failures return a handle whose status tells what went wrong, so the caller
// must check both.
KartDrawHandle* mdCreate(void* database, void* user, void* xform, const KartDrawMemoryOps* memory,
                         std::uint16_t list_size) {
  if (memory == nullptr || memory->allocate == nullptr || memory->fill == nullptr) return nullptr;
  void* block = memory->allocate(static_cast<std::uint16_t>(sizeof(KartDrawHandle)));
  if (block == nullptr) return nullptr;
  memory->fill(block, 0, static_cast<std::uint16_t>(sizeof(KartDrawHandle)));
  auto* h = new (block) KartDrawHandle{};
  h->magic = kLive;
  if (memory->free == nullptr) {
    h->status = kMdNotHandle;
    return h;
  }
  h->database = database, h->user = user, h->xform = xform;
  h->memory = *memory;
  h->range[0] = h->range[1] = 65535;
  h->detail = 4;
  h->x0 = h->y0 = 0, h->x1 = h->y1 = 32767;
  h->width = h->height = static_cast<std::int16_t>(-32768);  // 32768 in 16 bits
  h->aspect_x = h->aspect_y = 1;
  h->max_line_labels = 25, h->max_point_labels = 5, h->label_step = 5;
  h->retrieve_mask = 103;
  // Four spare bytes leave room to align the start. A list_size above 65531 no longer fits in 16
  // bits and ends as kMdNoMemory.
  const std::uint32_t bytes = std::uint32_t{list_size} + 4;
  h->list_block = bytes <= 0xFFFF ? static_cast<std::uint8_t*>(memory->allocate(static_cast<std::uint16_t>(bytes))) : nullptr;
  if (h->list_block == nullptr) {
    h->status = kMdNoMemory;
    return h;
  }
  const auto at = reinterpret_cast<std::uintptr_t>(h->list_block);
  // Rounds the start up to a multiple of 4: an address with remainder 1 moves on by 3, one with
  // remainder 0 stays. list_block keeps the address as allocated, because that is the one to free.
  h->list_base = h->list_block + ((4 - at % 4) % 4);
  h->list_size = list_size;
  mdListReset(h);
  h->status = kMdOk;
  return h;
}

// Returns null once the handle is freed and the pointer unchanged when it was not valid, so
// callers can assign the result back to their variable.
KartDrawHandle* mdFree(KartDrawHandle* h) {
  if (!valid(h)) return h;
  if (h->memory.free != nullptr) {
    if (h->list_block != nullptr) h->memory.free(h->list_block);
    if (h->area_points != nullptr) h->memory.free(h->area_points);
    if (h->area_boundaries != nullptr) h->memory.free(h->area_boundaries);
  }
  h->magic = kFreed;
  // The function pointer is taken out first, because the handle that holds it has been destroyed
  // by the time it is called.
  void (*release)(void*) = h->memory.free;
  h->~KartDrawHandle();
  if (release != nullptr) release(h);
  return nullptr;
}

int mdCheckHandle(const KartDrawHandle* h) { return valid(h) ? 0 : 1; }
std::int16_t mdStatus(const KartDrawHandle* h) { return valid(h) ? h->status : kMdNotHandle; }

// Without a buffer the result points to a static text that the next call overwrites. With one the
// text is cut to fit, and the last byte is set to zero because strncpy leaves a full buffer
// unterminated.
const char* mdErrorText(const KartDrawHandle* h, char* buffer, int size) {
  static char text[81];
  if (!valid(h)) {
    std::snprintf(text, sizeof text, "Not a valid KartDraw handle");
  } else if (h->status >= -9 && h->status <= 20) {
    // Status -2 gives index 7, "DrawArea hook not bound".
    std::snprintf(text, sizeof text, "%s", kTexts[h->status + 9]);
  } else {
    char digits[34];
    std::snprintf(text, sizeof text, "KartDraw Error #%s", mdLtoa(h->status, digits, 10));
  }
  if (buffer == nullptr || size <= 0) return text;
  std::strncpy(buffer, text, static_cast<std::size_t>(size));
  buffer[size - 1] = '\0';
  return buffer;
}

// Returns the value the hook itself gave and resets the handle's status to OK, so the status must
// be read before this call.
std::int16_t mdHookStatus(KartDrawHandle* h) {
  if (!valid(h)) return 0;
  h->status = kMdOk;
  return h->hook_status;
}

// Returns the hook bound before, so a caller can put it back. Null can mean either that none was
// bound or that the number was refused.
MdHook mdBindHook(KartDrawHandle* h, int number, MdHook hook) {
  if (!valid(h) || number < 1 || number > 26 || number == 14 || number == 19 || number == 20) return nullptr;
  const MdHook before = h->hooks[number];
  h->hooks[number] = hook;
  h->setup |= setup_bit(number);
  return before;
}

std::uint32_t md_setup_flags(const KartDrawHandle* h) { return valid(h) ? h->setup : 0; }

// ---- Setters and getters ---------------------------------------------------------------------

#define MD_CHECK(h) \
  if (!valid(h)) return kMdNotHandle

// The setters and getters share one pattern: an invalid handle is answered with kMdNotHandle
// without being touched, and otherwise the result goes through done and replaces the earlier
// status.
int mdSetCenter(KartDrawHandle* h, std::int32_t x, std::int32_t y) {
  MD_CHECK(h);
  h->centre[0] = x, h->centre[1] = y;
  return done(h, kMdOk);
}
// Getters accept null for a value the caller does not want.
int mdGetCenter(KartDrawHandle* h, std::int32_t* x, std::int32_t* y) {
  MD_CHECK(h);
  if (x) *x = h->centre[0];
  if (y) *y = h->centre[1];
  return done(h, kMdOk);
}
int mdSetRange(KartDrawHandle* h, std::int32_t x, std::int32_t y) {
  MD_CHECK(h);
  // A refused pair changes neither value.
  if (x <= 0 || y <= 0) return done(h, kMdBadValue);
  h->range[0] = x, h->range[1] = y;
  return done(h, kMdOk);
}
int mdGetRange(KartDrawHandle* h, std::int32_t* x, std::int32_t* y) {
  MD_CHECK(h);
  if (x) *x = h->range[0];
  if (y) *y = h->range[1];
  return done(h, kMdOk);
}
int mdSetRotation(KartDrawHandle* h, std::int32_t angle) {
  MD_CHECK(h);
  h->rotation = angle;
  return done(h, kMdOk);
}
int mdGetRotation(KartDrawHandle* h, std::int32_t* angle) {
  MD_CHECK(h);
  if (angle) *angle = h->rotation;
  return done(h, kMdOk);
}
int mdSetDetail(KartDrawHandle* h, std::int16_t level) {
  MD_CHECK(h);
  if (level < 0) return done(h, kMdBadValue);
  h->detail = level;
  return done(h, kMdOk);
}
int mdGetDetail(KartDrawHandle* h, std::int16_t* level) {
  MD_CHECK(h);
  if (level) *level = h->detail;
  return done(h, kMdOk);
}

namespace {

// The label limits size the label area when a drawing begins: they are fixed while it lasts.
int set_label_limit(KartDrawHandle* h, std::int16_t& field, std::int16_t n) {
  // mdBeginDraw has already set aside the label area from these limits, so changing them now would
  // make the two disagree.
  if (h->drawing != 0) return done(h, kMdWhileDrawing);
  if (n < 0) return done(h, kMdBadValue);
  field = n;
  return done(h, kMdOk);
}

}  // namespace

int mdSetMaxLineLabels(KartDrawHandle* h, std::int16_t n) {
  MD_CHECK(h);
  return set_label_limit(h, h->max_line_labels, n);
}
int mdGetMaxLineLabels(KartDrawHandle* h, std::int16_t* n) {
  MD_CHECK(h);
  if (n) *n = h->max_line_labels;
  return done(h, kMdOk);
}
int mdSetMaxPointLabels(KartDrawHandle* h, std::int16_t n) {
  MD_CHECK(h);
  return set_label_limit(h, h->max_point_labels, n);
}
int mdGetMaxPointLabels(KartDrawHandle* h, std::int16_t* n) {
  MD_CHECK(h);
  if (n) *n = h->max_point_labels;
  return done(h, kMdOk);
}
int mdSetLabelStep(KartDrawHandle* h, std::int16_t step) {
  MD_CHECK(h);
  if (step < 0) return done(h, kMdBadValue);
  h->label_step = step;
  return done(h, kMdOk);
}
int mdGetLabelStep(KartDrawHandle* h, std::int16_t* step) {
  MD_CHECK(h);
  if (step) *step = h->label_step;
  return done(h, kMdOk);
}
int mdSetLineWidth(KartDrawHandle* h, std::int16_t width) {
  MD_CHECK(h);
  h->line_width = width;
  return done(h, kMdOk);
}
int mdGetLineWidth(KartDrawHandle* h, std::int16_t* width) {
  MD_CHECK(h);
  if (width) *width = h->line_width;
  return done(h, kMdOk);
}
int mdSetPointLabelOffset(KartDrawHandle* h, std::int16_t a, std::int16_t b) {
  MD_CHECK(h);
  if (a < 0 || b < 0) return done(h, kMdBadValue);
  h->point_label_a = a, h->point_label_b = b;
  return done(h, kMdOk);
}
int mdGetPointLabelOffset(KartDrawHandle* h, std::int16_t* a, std::int16_t* b) {
  MD_CHECK(h);
  if (a) *a = h->point_label_a;
  if (b) *b = h->point_label_b;
  return done(h, kMdOk);
}
// Sized in points of two 32-bit coordinates, 8 bytes each. The same buffer receives the pieces of
// lines and the single points, so its size also decides how long a piece of a line can be.
int mdSetMaxAreaPoints(KartDrawHandle* h, std::int16_t points) {
  MD_CHECK(h);
  if (points < 1) return done(h, kMdBadValue);
  return resize_buffer(h, h->area_points, h->area_points_cap, points, 8);
}
int mdGetMaxAreaPoints(KartDrawHandle* h, std::int16_t* points) {
  MD_CHECK(h);
  if (points) *points = h->area_points_cap;
  return done(h, kMdOk);
}
// One 16-bit count for each boundary; even 32767 of them take 65534 bytes and pass the size check.
int mdSetMaxAreaBoundaries(KartDrawHandle* h, std::int16_t boundaries) {
  MD_CHECK(h);
  if (boundaries < 1) return done(h, kMdBadValue);
  return resize_buffer(h, h->area_boundaries, h->area_boundaries_cap, boundaries, 2);
}
int mdGetMaxAreaBoundaries(KartDrawHandle* h, std::int16_t* boundaries) {
  MD_CHECK(h);
  if (boundaries) *boundaries = h->area_boundaries_cap;
  return done(h, kMdOk);
}
// Of the three caller pointers, this one goes to the hooks that fetch features, user to those that
// draw, and xform to those that transform and choose styles.
int mdSetDatabase(KartDrawHandle* h, void* database) {
  MD_CHECK(h);
  h->database = database;
  return done(h, kMdOk);
}
int mdGetDatabase(KartDrawHandle* h, void** database) {
  MD_CHECK(h);
  if (database) *database = h->database;
  return done(h, kMdOk);
}
int mdSetUserData(KartDrawHandle* h, void* user) {
  MD_CHECK(h);
  h->user = user;
  return done(h, kMdOk);
}
int mdGetUserData(KartDrawHandle* h, void** user) {
  MD_CHECK(h);
  if (user) *user = h->user;
  return done(h, kMdOk);
}
int mdSetXformData(KartDrawHandle* h, void* xform) {
  MD_CHECK(h);
  h->xform = xform;
  return done(h, kMdOk);
}
int mdGetXformData(KartDrawHandle* h, void** xform) {
  MD_CHECK(h);
  if (xform) *xform = h->xform;
  return done(h, kMdOk);
}
// Bits 0x60 turn on the area pass, 0x06 the line pass and 0x01 the point pass; the default 103 is
// 0x67, all three. One bit of a pair is enough, since mdDraw then retrieves with the whole pair.
int mdSetRetrieveMask(KartDrawHandle* h, std::uint32_t mask) {
  MD_CHECK(h);
  h->retrieve_mask = mask;
  return done(h, kMdOk);
}
int mdGetRetrieveMask(KartDrawHandle* h, std::uint32_t* mask) {
  MD_CHECK(h);
  if (mask) *mask = h->retrieve_mask;
  return done(h, kMdOk);
}
// The arguments take both x values first, then both y values.
int mdSetDeviceWindow(KartDrawHandle* h, std::int16_t x0, std::int16_t x1, std::int16_t y0, std::int16_t y1,
                      std::int16_t aspect_x, std::int16_t aspect_y) {
  MD_CHECK(h);
  if (x0 >= x1 || y0 >= y1 || aspect_x <= 0 || aspect_y <= 0) return done(h, kMdBadValue);
  h->x0 = x0, h->x1 = x1, h->y0 = y0, h->y1 = y1;
  // Both edges belong to the window: 0 to 639 is 640 wide.
  h->width = static_cast<std::int16_t>(x1 - x0 + 1);
  h->height = static_cast<std::int16_t>(y1 - y0 + 1);
  h->aspect_x = aspect_x, h->aspect_y = aspect_y;
  h->setup |= 0x0020;
  return done(h, kMdOk);
}
int mdGetDeviceWindow(KartDrawHandle* h, std::int16_t* x0, std::int16_t* x1, std::int16_t* y0, std::int16_t* y1,
                      std::int16_t* aspect_x, std::int16_t* aspect_y) {
  MD_CHECK(h);
  if (x0) *x0 = h->x0;
  if (x1) *x1 = h->x1;
  if (y0) *y0 = h->y0;
  if (y1) *y1 = h->y1;
  if (aspect_x) *aspect_x = h->aspect_x;
  if (aspect_y) *aspect_y = h->aspect_y;
  return done(h, kMdOk);
}
// The counts belong to the line pass, which sets them to 0 at its start; a drawing without that
// pass leaves the previous numbers. Points are counted as fetched, segments as drawn after
// clipping.
int mdGetStatistics(KartDrawHandle* h, std::int32_t* points, std::int32_t* segments) {
  MD_CHECK(h);
  if (points) *points = h->stat_points;
  if (segments) *segments = h->stat_segments;
  return done(h, kMdOk);
}

#undef MD_CHECK

// ---- The display list ------------------------------------------------------------------------

void mdListReset(KartDrawHandle* h) {
  // Empties the list: entries grow up from 0, and with no label area set aside the limit is the
  // whole size. It also ends a drawing in progress, which is why mdBeginDraw sets the drawing flag
  // after calling it.
  if (!valid(h) || h->list_base == nullptr) return;
  h->label_rects = h->line_labels = h->point_labels = md_internal::kNone;
  h->point_label_count = h->run_count = h->line_label_count = 0;
  h->cursor = 0;
  h->limit = h->end = h->list_size;
  h->rect_cursor = h->end;
  if (h->list_size > 0) h->memory.fill(h->list_base, 0, static_cast<std::uint16_t>(h->list_size));
  h->drawing = 0;
}

void* mdListAlloc(KartDrawHandle* h, std::uint16_t bytes) {
  if (!valid(h) || h->list_base == nullptr) return nullptr;
  // Rounds up to a multiple of 4 so the next entry stays aligned: 5 bytes take 8, 8 take 8.
  const std::uint32_t n = (std::uint32_t{bytes} + 3u) & ~3u;
  // Without room the cursor does not move, so a smaller request may still succeed. Single entries
  // are not given back; mdListReset empties the whole list.
  if (h->cursor + n > h->limit) return nullptr;
  void* at = h->list_base + h->cursor;
  h->cursor += n;
  return at;
}

int mdDisplayListFull(const KartDrawHandle* h) {
  if (!valid(h) || h->list_base == nullptr) return 1;
  // Full means fewer than 60 bytes left. The 60 is added to the cursor rather than taken from the
  // unsigned limit, which would wrap when mdBeginDraw has set the limit to 0.
  return h->limit < h->cursor + 60 ? 1 : 0;
}

// ---- Drawing ---------------------------------------------------------------------------------

// Character 169 is the circled C the label font draws as a glyph of its own; the font has capitals
// only, so the notice is written in them.
const char kMdDataNotice[] = "\xA9 KART MAP DATA ALL RIGHTS KEPT";

namespace {

using md_internal::bound;
using md_internal::hook;
using md_internal::ran;

// The transform works in place, so from here on the buffer holds device coordinates. An area clear
// of the window is skipped before FeatureBegin, so the drawing hooks do not hear of it.
int draw_areas(KartDrawHandle* h, MapFeature* f, std::int16_t boundaries, std::int16_t* counts, std::int32_t* points) {
  if (!ran(h, hook<mdhook::Xform>(h, kMdXform)(h->xform, boundaries, counts, points))) return kMdHookFailed;
  std::int64_t total = 0;
  for (int i = 0; i < boundaries; ++i) total += counts[i];
  // The box starts inside out, so the first point sets all four sides. With no points it stays
  // that way, fails the test below and nothing is drawn.
  std::int32_t left = INT32_MAX, right = INT32_MIN, bottom = INT32_MAX, top = INT32_MIN;
  for (std::int64_t i = 0; i < total; ++i) {
    const std::int32_t x = points[2 * i], y = points[2 * i + 1];
    left = std::min(left, x), right = std::max(right, x), bottom = std::min(bottom, y), top = std::max(top, y);
  }
  // Only the bounding box is tested and the comparisons are strict: in a window from 0 to 639 an
  // area whose right edge is 0 is skipped. The points are not clipped, so DrawArea may receive
  // some outside the window.
  if (!(h->x0 < right && h->x1 > left && h->y0 < top && h->y1 > bottom)) return 0;
  if (!ran(h, hook<mdhook::OnFeature>(h, kMdFeatureBegin)(h->user, f))) return kMdHookFailed;
  if (!ran(h, hook<mdhook::DrawArea>(h, kMdDrawArea)(h->user, boundaries, counts, points))) return kMdHookFailed;
  if (bound(h, kMdFeatureEnd) && !ran(h, hook<mdhook::OnFeature>(h, kMdFeatureEnd)(h->user, f))) return kMdHookFailed;
  return 0;
}

int draw_lines(KartDrawHandle* h, MapFeature* f, std::int32_t* points, std::int16_t style, std::int16_t& warning) {
  using md_internal::kNone;
  if (!ran(h, hook<mdhook::OnFeature>(h, kMdFeatureBegin)(h->user, f))) return kMdHookFailed;
  std::int16_t n = f->points_now;
  if (!ran(h, hook<mdhook::Xform>(h, kMdXform)(h->xform, 1, &n, points))) return kMdHookFailed;
  bool pen_down = false;
  std::int32_t lx = 0, ly = 0;
  // The visible stretches of this piece become label runs of the feature's entry; a run breaks
  // where the line leaves the window. Running out of room ends the label work, not the drawing.
  bool labels = true, run_broken = true;
  std::uint32_t entry = kNone, run = kNone;
  // Labels stop for the rest of this piece and the drawing goes on; the caller learns of it
  // through the warning.
  const auto full = [&] {
    labels = false;
    warning = kMdBufferTooSmall;
  };
  // Takes the points in pairs, so a piece of a single point draws nothing.
  for (int i = 0; i + 1 < f->points_now; ++i) {
    std::int32_t xs = points[2 * i], ys = points[2 * i + 1], xe = points[2 * i + 2], ye = points[2 * i + 3];
    const int clip = mdClipSegment(h->x0, h->y0, h->x1, h->y1, xs, ys, xe, ye);
    if (clip == 0) {
      run_broken = true;
      continue;
    }
    // The entry is made at the first visible segment, so a line wholly outside the window takes no
    // room in the list.
    if (labels && entry == kNone && (entry = md_internal::line_label_entry(h, *f, style)) == kNone) full();
    if (labels && (run_broken || clip == 1 || clip == 3) &&
        (run = md_internal::label_run_begin(h, entry, xs, ys)) == kNone) {
      full();
    }
    if (labels && !md_internal::label_run_step(h, run, xe - xs, ye - ys)) full();
    run_broken = false;
    // Style 3 is for labels only: the runs are recorded but the pen is not used.
    if (style == 3) continue;
    // The pen moves only when a segment does not start where the last one ended.
    // (0,0)-(10,0)-(10,5) gives one MoveTo and two LineTo calls; a stretch cut by the window edge
    // begins with a new MoveTo.
    if (!pen_down || xs != lx || ys != ly) {
      if (!ran(h, hook<mdhook::AtPoint>(h, kMdMoveTo)(h->user, xs, ys))) return kMdHookFailed;
    }
    if (!ran(h, hook<mdhook::AtPoint>(h, kMdLineTo)(h->user, xe, ye))) return kMdHookFailed;
    ++h->stat_segments;
    pen_down = true;
    lx = xe, ly = ye;
  }
  if (bound(h, kMdFeatureEnd) && !ran(h, hook<mdhook::OnFeature>(h, kMdFeatureEnd)(h->user, f))) return kMdHookFailed;
  return 0;
}

int draw_points(KartDrawHandle* h, MapFeature* f, std::int32_t* points, std::int16_t& warning) {
  // Starts as 4, the style that leaves a feature out, so a hook that sets nothing hides the point.
  std::int16_t style = 4;
  if (!ran(h, hook<mdhook::FeatureStyle>(h, kMdFeatureStyle)(h->xform, f, &style))) return kMdHookFailed;
  if (style == 4) return 0;
  if (!ran(h, hook<mdhook::OnFeature>(h, kMdFeatureBegin)(h->user, f))) return kMdHookFailed;
  std::int16_t one = 1;
  if (!ran(h, hook<mdhook::Xform>(h, kMdXform)(h->xform, 1, &one, points))) return kMdHookFailed;
  // Compared as they came from the transform: a point screens away must not wrap into the window.
  const std::int32_t x = points[0], y = points[1];
  // A point exactly on the window's edge counts as outside.
  const bool inside = h->x0 < x && x < h->x1 && h->y0 < y && y < h->y1;
  if (inside && md_internal::point_label_entry(h, *f, x, y, style) == md_internal::kNone) warning = kMdBufferTooSmall;
  // As with lines, style 3 keeps the label and leaves out the symbol. A missing DrawPoint hook is
  // a warning, so the labels and the remaining points are still handled.
  if (inside && style != 3) {
    if (bound(h, kMdDrawPoint)) {
      if (!ran(h, hook<mdhook::AtPoint>(h, kMdDrawPoint)(h->user, points[0], points[1]))) return kMdHookFailed;
    } else {
      warning = -1;
    }
  }
  if (bound(h, kMdFeatureEnd) && !ran(h, hook<mdhook::OnFeature>(h, kMdFeatureEnd)(h->user, f))) return kMdHookFailed;
  return 0;
}

}  // namespace

int mdBeginDraw(KartDrawHandle* h) {
  if (!valid(h)) return kMdNotHandle;
  // Each hook is paired with the status reported when it is missing. The first one missing ends
  // the call, so several are found one call at a time.
  static constexpr int kRequired[][2] = {{kMdRetrieveBegin, 10}, {kMdFeaturePart, 11}, {kMdRetrieveEnd, 13},
                                         {kMdGetAttribute, 14},  {kMdNextFeature, 12}, {kMdDrawBegin, 4},
                                         {kMdFeatureBegin, 5},   {kMdMoveTo, 6},       {kMdLineTo, 7},
                                         {kMdDrawText, 8},       {kMdTextSize, 9},     {kMdFeatureStyle, 15},
                                         {kMdAttributeStyle, 16}, {kMdXformBegin, 17}, {kMdXform, 18}};
  for (const auto& r : kRequired)
    if (!bound(h, r[0])) return done(h, static_cast<std::int16_t>(r[1]));
  if ((h->setup & 0x20) == 0) return done(h, 19);
  mdListReset(h);
  h->drawing = 1;
  h->status = kMdOk;
  // Each allowed label reserves 12 bytes at the end of the list. The defaults, 25 + 5, take 360
  // bytes, so a list of 4096 leaves its entries a limit of 3736.
  const std::uint32_t area = 12u * static_cast<std::uint32_t>(h->max_line_labels + h->max_point_labels);
  if (h->list_size <= area) {
    // With a limit of 0 the list has no room for entries. The drawing still begins, and the
    // warning is returned once DrawBegin has succeeded.
    h->limit = 0;
    h->status = kMdBufferTooSmall;
  } else {
    h->limit = h->list_size - area;
  }
  h->rect_cursor = h->limit;
  if (!ran(h, hook<mdhook::OnUser>(h, kMdDrawBegin)(h->user))) return kMdHookFailed;
  return h->status;
}

// Needs mdBeginDraw first. The order of the passes matters: areas are drawn first, so lines and
// points come out on top of them, and the data notice comes last.
int mdDraw(KartDrawHandle* h) {
  if (!valid(h)) return kMdNotHandle;
  if (h->setup != 0xFFFFu || h->drawing == 0) return done(h, kMdSetupMissing);
  // Allocated at the first drawing and kept for later ones, unless the caller has already chosen a
  // size.
  if (h->area_points == nullptr && mdSetMaxAreaPoints(h, 500) != 0) return done(h, kMdNoMemory);
  if (h->area_boundaries == nullptr && mdSetMaxAreaBoundaries(h, 30) != 0) return done(h, kMdNoMemory);
  h->status = kMdOk;
  std::int16_t warning = 0;
  // The hooks receive these copies, so the handle keeps its own centre and range.
  std::int32_t centre[2] = {h->centre[0], h->centre[1]};
  std::int32_t range[2] = {h->range[0], h->range[1]};
  std::int16_t window[6] = {h->x0, h->y0, h->x1, h->y1, h->aspect_y, h->aspect_x};
  if (range[1] <= 0) warning = -3;
  if (!ran(h, hook<mdhook::XformBegin>(h, kMdXformBegin)(h->xform, window, h->rotation, centre, range))) {
    return kMdHookFailed;
  }
  MapFeature f{};
  const auto retrieve = [&](std::uint32_t mask) {
    return ran(h, hook<mdhook::RetrieveBegin>(h, kMdRetrieveBegin)(h->database, h->detail, centre, range, mask));
  };
  const auto part = [&](std::int16_t room, std::int32_t* at) {
    // Cleared before each call, so a hook that delivers nothing reads as the end of the data and
    // not as the previous count.
    f.points_now = 0;
    return ran(h, hook<mdhook::FeaturePart>(h, kMdFeaturePart)(h->database, &f, room, at));
  };
  const auto next = [&] { return ran(h, hook<mdhook::OnDatabase>(h, kMdNextFeature)(h->database)); };
  const auto end = [&] { return ran(h, hook<mdhook::OnDatabase>(h, kMdRetrieveEnd)(h->database)); };
  bool error = false;
  // Areas: each whole in the area buffer, or not at all.
  if ((h->retrieve_mask & 0x60) != 0) {
    if (!bound(h, kMdDrawArea)) {
      warning = -2;
    } else if (!retrieve(0x60)) {
      error = true;
    } else {
      for (;;) {
        std::int32_t* cursor = h->area_points;
        std::int32_t room = h->area_points_cap, total = 0;
        std::int16_t boundaries = 0;
        bool incomplete = false, any = false;
        do {
          if (total >= h->area_points_cap) {
            incomplete = true;
            break;
          }
          if (!part(static_cast<std::int16_t>(room), cursor)) {
            error = true;
            break;
          }
          std::int16_t style = 4;
          if (f.points_now > 0 && !ran(h, hook<mdhook::FeatureStyle>(h, kMdFeatureStyle)(h->xform, &f, &style))) {
            error = true;
            break;
          }
          if (f.points_now <= 0) break;
          any = true;
          const std::int32_t n = std::min<std::int32_t>(f.points_now, room);
          // A boundary that did not arrive whole, a feature styled 4, or one with more parts than
          // the count buffer holds is left out; next then moves past what remains of it.
          if (f.part_points > f.points_done || style == 4 || f.parts > h->area_boundaries_cap ||
              boundaries >= h->area_boundaries_cap) {
            incomplete = true;
            break;
          }
          // The boundaries lie one after another in the point buffer, with their lengths here.
          // Boundaries of 4 and 3 points give counts 4 and 3, and the cursor advances by 8 and
          // then 6 coordinates.
          h->area_boundaries[boundaries++] = static_cast<std::int16_t>(n);
          total += n;
          cursor += 2 * n;
          room -= n;
        } while (f.part < f.parts && room > 0);
        // When the first fetch brings no points there are no more areas, and the loop ends.
        if (error || !any) break;
        if (incomplete) {
          if (!next()) {
            error = true;
            break;
          }
        } else if (total > 0) {
          const int rc = draw_areas(h, &f, boundaries, h->area_boundaries, h->area_points);
          if (rc > 0) {
            error = true;
            break;
          }
        }
      }
      if (!error && !end()) error = true;
    }
  }
  // Lines, piece by piece.
  if (!error && (h->retrieve_mask & 0x06) != 0) {
    h->stat_points = h->stat_segments = 0;
    if (!retrieve(6)) {
      error = true;
    } else {
      for (;;) {
        // A line longer than the buffer comes in several pieces. Each is styled and drawn by
        // itself, with its own FeatureBegin and FeatureEnd.
        if (!part(h->area_points_cap, h->area_points)) {
          error = true;
          break;
        }
        if (f.points_now <= 0) break;
        std::int16_t style = 4;
        if (!ran(h, hook<mdhook::FeatureStyle>(h, kMdFeatureStyle)(h->xform, &f, &style))) {
          error = true;
          break;
        }
        if (style == 4) {
          // Skips the remaining pieces of a line that is not to be drawn, instead of fetching and
          // styling each one.
          if (!next()) {
            error = true;
            break;
          }
          continue;
        }
        h->stat_points += f.points_now;
        if (draw_lines(h, &f, h->area_points, style, warning) > 0) {
          error = true;
          break;
        }
      }
      // The retrieval is closed even after a failed hook. The earlier status and hook value are
      // then put back, so the caller sees the first failure and not the outcome of closing.
      const std::int16_t keep = h->status, keep_hook = h->hook_status;
      if (!end()) error = true;
      if (keep != kMdOk) h->status = keep, h->hook_status = keep_hook;
    }
  }
  // Points.
  if (!error && (h->retrieve_mask & 0x01) != 0) {
    if (!retrieve(1)) {
      error = true;
    } else {
      for (;;) {
        if (!part(h->area_points_cap, h->area_points)) {
          error = true;
          break;
        }
        if (f.points_now <= 0) break;
        if (draw_points(h, &f, h->area_points, warning) > 0) {
          error = true;
          break;
        }
      }
      // The first failure outlasts the closing call here too, as in the line pass.
      const std::int16_t keep = h->status, keep_hook = h->hook_status;
      if (!end()) error = true;
      if (keep != kMdOk) h->status = keep, h->hook_status = keep_hook;
    }
  }
  if (!error && bound(h, kMdXformEnd) && !ran(h, hook<mdhook::XformEnd>(h, kMdXformEnd)(h->xform))) error = true;
  // The data notice, 1 % inside the window's lower-left corner.
  if (!error) {
    std::int32_t block[2] = {0, 100};
    char out[81] = {};
    std::int16_t length = 0;
    // In whole units: a window from 0 to 639 by 0 to 479 puts the notice at 6, 4.
    const std::int32_t x = h->x0 + (h->x1 - h->x0) / 100, y = h->y0 + (h->y1 - h->y0) / 100;
    if (!ran(h, hook<mdhook::AttributeStyle>(h, kMdAttributeStyle)(h->xform, block, 1, kMdDataNotice, 1, out, 80,
                                                                    &length))) {
      error = true;
    } else {
      // The hook reports its own length; limiting it to 80 keeps DrawText within the buffer.
      length = std::clamp<std::int16_t>(length, 0, 80);
      if (bound(h, kMdLabelBegin) && !ran(h, hook<mdhook::OnUser>(h, kMdLabelBegin)(h->user))) error = true;
      if (!error && !ran(h, hook<mdhook::DrawText>(h, kMdDrawText)(h->user, out, length, x, y, 0, h))) error = true;
      if (!error && bound(h, kMdLabelEnd) && !ran(h, hook<mdhook::OnUser>(h, kMdLabelEnd)(h->user))) error = true;
    }
  }
  if (error) return h->status;
  // Warnings do not make the call fail: it returns 0 and leaves the last one in the status, to be
  // read before mdEndDraw clears it.
  h->status = warning;
  return 0;
}

int mdEndDraw(KartDrawHandle* h) {
  if (!valid(h)) return kMdNotHandle;
  // From here the label limits may be changed again. The display list is not reset, so its entries
  // stay until the next mdBeginDraw or mdListReset.
  h->drawing = 0;
  h->status = kMdOk;
  if (bound(h, kMdDrawEnd) && !ran(h, hook<mdhook::OnUser>(h, kMdDrawEnd)(h->user))) return kMdHookFailed;
  return h->status;
}
