// The first input byte picks the packet size (low 4 bits), the window (bit 4) and the size of
// the clone cache (high bits); the rest is the whole ".MAP" file and also the ".ANN" file beside
// it. Every read goes through the database's record cache, features now and then cut short
// whole or by part type; a clone is then preloaded from the file and read in mode 0 from what
// it holds. The names read from the attribute records are measured and stroked in the label
// font, as labels are.
#include <cstdint>
#include <string>
#include <vector>

#include "kartmap/md_font.h"
#include "kartmap/mr_map.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"

namespace {

int pen(void*, std::int32_t, std::int32_t) { return 0; }
int shield_size(void*, std::int16_t, std::int32_t* w, std::int32_t* h) {
  *w = 28, *h = 22;
  return 0;
}
int shield_draw(void*, std::int32_t* x, std::int32_t* y, std::int16_t) {
  *x += 17, *y += 11;
  return 0;
}

void label_text(const char* text, std::size_t size) {
  const auto length = static_cast<std::int16_t>(size);
  std::int32_t w = 0, h = 0;
  mdTextSize(text, length, 8, 8, &w, &h, shield_size, nullptr);
  mdTextSize(text, length, 6, 6, &w, &h, nullptr, nullptr);
  mdStrokeText(320, 240, 0x30000000, 8, 8, length, text, pen, pen, shield_draw, shield_size, nullptr);
  mdStrokeText(320, 240, -0x60000000, 6, 6, length, text, pen, pen, nullptr, nullptr, nullptr);
  char plain[80];
  mdExpandShields(length, text, plain, sizeof plain);
}

// Every item a retrieval can deliver, each into its own field; not copied, as the list points
// at the fields.
struct Items {
  Items() = default;
  Items(const Items&) = delete;
  Items& operator=(const Items&) = delete;
  std::int32_t id = 0, position = 0, box[4] = {};
  std::int16_t cls = 0;
  std::uint8_t b3 = 0, b4 = 0, b7 = 0;
  FeatureId ref{};
  AttributeResult list[8] = {{4, &id}, {2, &cls}, {1, &b3}, {1, &b4}, {8, &ref}, {16, box}, {1, &b7}, {4, &position}};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  dos::testing::TempDir dir;
  dos::reset_drives_from_environment();
  if (!dos::set_drive('C', dir.path())) return 0;
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  dir.write("K.MAP", body);
  dir.write("K.ANN", body);
  MapDatabaseHandle* db = mrOpen("C:\\", "K", 1, 17000, &mr_dos_file_ops(), &mr_heap_memory_ops());
  if (mrStatus(db) == 0) {
    static constexpr std::int16_t kParts[] = {1, 22, 256, 512, 1024};
    static constexpr std::int16_t kItems[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const int max = data[0] & 0x0F;
    const MrPoint centre{0, 0};
    const MrPoint half = (data[0] & 0x10) != 0 ? MrPoint{1 << 30, 1 << 30} : MrPoint{1 << 20, 1 << 16};
    std::vector<MrPoint> points(16);
    for (int detail = 0; detail <= 24; detail += 3) {
      MapDatabaseHandle* r = mrRetrieveBegin(db, 1, detail % 2, 0x7FF, detail, &centre, &half, kParts, kItems);
      Items items;
      FeatureInfo info;
      for (int packets = 0; packets < 4000 && mrFeaturePacket(r, max, points, &info, items.list) == 1; ++packets) {
        if (packets % 5 == 4) mrNextFeature(r);
        else if (packets % 7 == 3) mrNextPartType(r);
        char text[64] = {};
        std::int16_t value = 0;
        AttributeResult res[3] = {{64, text}, {2, &value}, {0, nullptr}};
        const std::int16_t codes[] = {10};
        std::int32_t pos = 0;
        mrFeatureAttrib(db, &items.ref, codes, &pos, 3, res);
        label_text(text, sizeof text);
      }
      mrClearStatus(r);
      mrRetrieveEnd(r);
      mrClearStatus(db);
    }
    MrPoint c{}, h{};
    mrExtent(db, &c, &h);
    // The search from the centre and from a corner of the extent, then the found feature set.
    for (const MrPoint at : {c, MrPoint{c.x - h.x, c.y + h.y / 2}}) {
      for (int detail = 0; detail <= 6; detail += 2) {
        MrPoint nearest{};
        std::int32_t segment = 0, best = 0;
        FeatureInfo found;
        const bool any = mrFeatureFind(db, &at, 0x7FF, (detail & 2) != 0 ? &half : nullptr, detail, 1, nullptr, 0, 0,
                                       &nearest, &segment, &found, &best) == 1;
        mrClearStatus(db);
        if (!any) continue;
        static constexpr std::int16_t kPick[] = {1, 22, 256};
        static constexpr std::int16_t kPickItems[] = {6, 5};
        MapDatabaseHandle* r = mrRetrieveBegin(db, 1, 1, 0x7FF, detail, &at, &half, kPick, kPickItems);
        mrFeatureSet(r, &found);
        std::int32_t box[4];
        FeatureId ref{};
        AttributeResult items[2] = {{16, box}, {8, &ref}};
        FeatureInfo info;
        for (int i = 0; i < 50 && mrFeaturePacket(r, 10, points, &info, items) == 1; ++i) {
        }
        mrClearStatus(r);
        mrRetrieveEnd(r);
        mrClearStatus(db);
      }
    }
    // A clone preloaded around the centre for up to three levels, read in mode 0 (its cache
    // alone) and in mode 1 (its cache first), its nearest feature set in a mode-0 retrieval.
    MapDatabaseHandle* clone = mrCacheOpen(db, 256 + 4096 * (data[0] >> 5));
    for (int detail = 0; detail <= 6 && mrStatus(clone) == 0; detail += 3) {
      const MrPoint halves[3] = {half, {half.x / 4, half.y / 4}, {1 << 12, 1 << 12}};
      MrPoint reach[3];
      mrCacheLoad(clone, detail == 3 ? 30000 : 0, &c, detail, 1 + detail / 3, halves, reach);
      mrClearStatus(clone);
      for (int mode = 0; mode <= 1; ++mode) {
        MapDatabaseHandle* r = mrRetrieveBegin(clone, mode, 1, 0x7FF, detail, &c, &half, kParts, kItems);
        Items items;
        FeatureInfo info;
        for (int packets = 0; packets < 2000 && mrFeaturePacket(r, max, points, &info, items.list) == 1; ++packets) {
        }
        mrClearStatus(r);
        MrPoint nearest{};
        std::int32_t segment = 0, best = 0;
        FeatureInfo found;
        if (mrFeatureFind(clone, &c, 0x7FF, &half, detail, mode, nullptr, 0, 0, &nearest, &segment, &found, &best) == 1) {
          mrFeatureSet(r, &found);
          for (int i = 0; i < 50 && mrFeaturePacket(r, 10, points, &info, items.list) == 1; ++i) {
          }
        }
        mrClearStatus(clone);
        mrClearStatus(r);
        mrRetrieveEnd(r);
      }
    }
    mrClearStatus(clone);
    mrCacheClose(clone);
  }
  mrClearStatus(db);
  mrClose(db);
  return 0;
}
