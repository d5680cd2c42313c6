// KartDraw, the renderer of Kart map data: the handle that carries its state, its parameters
// with their setters and getters, the numbered hooks through which it reads features, draws and
// transforms (it never reads a file, touches the screen or converts a coordinate itself), and
// its status codes with their texts. The display list holds the label entries of a drawing.
#pragma once

#include <cstdint>

struct KartDrawHandle;

struct KartDrawMemoryOps {
  void* (*allocate)(std::uint16_t size) = nullptr;
  void (*free)(void* block) = nullptr;
  void (*fill)(void* block, int value, std::uint16_t count) = nullptr;
};

// One feature, or one piece of it, as it travels between the renderer and the hooks.
struct MapFeature {
  std::int32_t id[2] = {};
  void* style = nullptr;
  std::int16_t kind = 0;  // 0 point, 1 line, 2 area
  void* attributes = nullptr;
  std::int16_t rank = 0;
  std::int16_t parts = 0, part = 0, part_points = 0, points_done = 0, points_now = 0;
  std::int32_t cls = 0, type = 0;
};

// Hook numbers and their functions; every hook returns 0 for success.
enum MdHookNumber : int {
  kMdRetrieveBegin = 1, kMdFeaturePart = 2, kMdNextFeature = 3, kMdRetrieveEnd = 4, kMdGetAttribute = 5,
  kMdDrawBegin = 6, kMdDrawEnd = 7, kMdFeatureBegin = 8, kMdFeatureEnd = 9, kMdLabelBegin = 10, kMdLabelEnd = 11,
  kMdMoveTo = 12, kMdLineTo = 13, kMdDrawArea = 15, kMdDrawPoint = 16, kMdDrawText = 17, kMdTextSize = 18,
  kMdFeatureStyle = 21, kMdAttributeStyle = 22, kMdXformBegin = 23, kMdXform = 24, kMdXformInv = 25,
  kMdXformEnd = 26,
};
using MdHook = void (*)();  // bound and returned as this, called as the hook's own type
namespace mdhook {
using RetrieveBegin = int (*)(void* db, std::int16_t detail, std::int32_t* centre, std::int32_t* range,
                              std::uint32_t mask);
using FeaturePart = int (*)(void* db, MapFeature* f, std::int16_t capacity, std::int32_t* points);
using OnDatabase = int (*)(void* db);  // NextFeature, RetrieveEnd
using GetAttribute = int (*)(void* db, void* reference, void* style, std::int16_t* code, std::int16_t size,
                             char* text);
using OnUser = int (*)(void* user);  // DrawBegin, DrawEnd, LabelBegin, LabelEnd
using OnFeature = int (*)(void* user, MapFeature* f);  // FeatureBegin, FeatureEnd
using AtPoint = int (*)(void* user, std::int32_t x, std::int32_t y);  // MoveTo, LineTo, DrawPoint
using DrawArea = int (*)(void* user, std::int16_t boundaries, std::int16_t* counts, std::int32_t* points);
using DrawText = int (*)(void* user, const char* text, std::int16_t length, std::int32_t x, std::int32_t y,
                         std::int32_t angle, KartDrawHandle* h);
using TextSize = int (*)(void* user, const char* text, std::int16_t length, std::int32_t* width,
                         std::int32_t* height);
using FeatureStyle = int (*)(void* xform, MapFeature* f, std::int16_t* style);
using AttributeStyle = int (*)(void* xform, void* style, std::int16_t code, const char* text, std::int16_t one,
                               char* out, std::int16_t size, std::int16_t* length);
using XformBegin = int (*)(void* xform, std::int16_t* window, std::int32_t rotation, std::int32_t* centre,
                           std::int32_t* range);
using Xform = int (*)(void* xform, std::int16_t parts, std::int16_t* counts, std::int32_t* points);
using XformEnd = int (*)(void* xform);
}  // namespace mdhook

// Status codes: above 0 errors, below 0 warnings that never stop a drawing.
inline constexpr std::int16_t kMdOk = 0;
inline constexpr std::int16_t kMdNotHandle = 1;
inline constexpr std::int16_t kMdHookFailed = 2;
inline constexpr std::int16_t kMdNoMemory = 3;
inline constexpr std::int16_t kMdSetupMissing = 20;
inline constexpr std::int16_t kMdBufferTooSmall = -4;
inline constexpr std::int16_t kMdBadValue = -5;
inline constexpr std::int16_t kMdWhileDrawing = -6;

// Null when the memory table or its allocate or fill entry is missing; otherwise a handle whose
// status tells whether it can be used (1 without a free entry, 3 without its display list).
KartDrawHandle* mdCreate(void* database, void* user, void* xform, const KartDrawMemoryOps* memory,
                         std::uint16_t list_size);
// Null after freeing; an invalid handle is returned as it is.
KartDrawHandle* mdFree(KartDrawHandle* h);
int mdCheckHandle(const KartDrawHandle* h);  // 0 valid
std::int16_t mdStatus(const KartDrawHandle* h);
// The status text, copied into `buffer` (at most size bytes, always ended) when one is given.
const char* mdErrorText(const KartDrawHandle* h, char* buffer, int size);
std::int16_t mdHookStatus(KartDrawHandle* h);
// Binds a hook and returns the one bound before; numbers without a slot bind nothing.
MdHook mdBindHook(KartDrawHandle* h, int number, MdHook hook);
// The setup flags: one bit per required hook and one for the device window.
std::uint32_t md_setup_flags(const KartDrawHandle* h);

int mdSetCenter(KartDrawHandle* h, std::int32_t x, std::int32_t y);
int mdGetCenter(KartDrawHandle* h, std::int32_t* x, std::int32_t* y);
int mdSetRange(KartDrawHandle* h, std::int32_t x, std::int32_t y);
int mdGetRange(KartDrawHandle* h, std::int32_t* x, std::int32_t* y);
int mdSetRotation(KartDrawHandle* h, std::int32_t angle);
int mdGetRotation(KartDrawHandle* h, std::int32_t* angle);
int mdSetDetail(KartDrawHandle* h, std::int16_t level);
int mdGetDetail(KartDrawHandle* h, std::int16_t* level);
int mdSetMaxLineLabels(KartDrawHandle* h, std::int16_t n);
int mdGetMaxLineLabels(KartDrawHandle* h, std::int16_t* n);
int mdSetMaxPointLabels(KartDrawHandle* h, std::int16_t n);
int mdGetMaxPointLabels(KartDrawHandle* h, std::int16_t* n);
int mdSetLabelStep(KartDrawHandle* h, std::int16_t step);
int mdGetLabelStep(KartDrawHandle* h, std::int16_t* step);
int mdSetLineWidth(KartDrawHandle* h, std::int16_t width);
int mdGetLineWidth(KartDrawHandle* h, std::int16_t* width);
int mdSetPointLabelOffset(KartDrawHandle* h, std::int16_t a, std::int16_t b);
int mdGetPointLabelOffset(KartDrawHandle* h, std::int16_t* a, std::int16_t* b);
int mdSetMaxAreaPoints(KartDrawHandle* h, std::int16_t points);
int mdGetMaxAreaPoints(KartDrawHandle* h, std::int16_t* points);
int mdSetMaxAreaBoundaries(KartDrawHandle* h, std::int16_t boundaries);
int mdGetMaxAreaBoundaries(KartDrawHandle* h, std::int16_t* boundaries);
int mdSetDatabase(KartDrawHandle* h, void* database);
int mdGetDatabase(KartDrawHandle* h, void** database);
int mdSetUserData(KartDrawHandle* h, void* user);
int mdGetUserData(KartDrawHandle* h, void** user);
int mdSetXformData(KartDrawHandle* h, void* xform);
int mdGetXformData(KartDrawHandle* h, void** xform);
int mdSetRetrieveMask(KartDrawHandle* h, std::uint32_t mask);
int mdGetRetrieveMask(KartDrawHandle* h, std::uint32_t* mask);
int mdSetDeviceWindow(KartDrawHandle* h, std::int16_t x0, std::int16_t x1, std::int16_t y0, std::int16_t y1,
                      std::int16_t aspect_x, std::int16_t aspect_y);
int mdGetDeviceWindow(KartDrawHandle* h, std::int16_t* x0, std::int16_t* x1, std::int16_t* y0, std::int16_t* y1,
                      std::int16_t* aspect_x, std::int16_t* aspect_y);
int mdGetStatistics(KartDrawHandle* h, std::int32_t* points, std::int32_t* segments);

// A drawing: begun (every required hook bound and the device window set), one mdDraw per map
// database (areas, then lines, then points, then the data notice, all through the hooks), and
// ended. mdDraw returns 0 or its error; its warnings stay in the status.
int mdBeginDraw(KartDrawHandle* h);
int mdDraw(KartDrawHandle* h);
int mdEndDraw(KartDrawHandle* h);
// After the last mdDraw of a drawing: fetches, measures and draws the labels the passes
// collected (line labels by ascending rank, then point labels), each inside the device window and
// clear of the others. 2 when a hook fails (labels drawn stay), -4 when the label area is full.
int mdPlaceLabels(KartDrawHandle* h);
// The one-line notice of the map data's maker drawn in the lower-left corner.
extern const char kMdDataNotice[];

// The display list: emptied, a bottom-up allocation rounded to 4 bytes (null when it would
// reach the label area), and whether fewer than 60 bytes are left.
void mdListReset(KartDrawHandle* h);
void* mdListAlloc(KartDrawHandle* h, std::uint16_t bytes);
int mdDisplayListFull(const KartDrawHandle* h);
