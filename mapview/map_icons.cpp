/*
 * Reads map symbols from the keyed library, draws them centred on screen points, and turns
 * pictures written as text into the same library records. A record holds a 14-character key, the
 * image size, the image block and perhaps a mask block of equal size. The loader checks the block
 * headers before it keeps the bytes, and sizing and drawing then work from the stored headers. The
 * parser holds names, row widths and record size to what the record builder and the loader can
 * take, and both of these form the key with the same function.
 */
#include "mapview/map_icons.h"

#include <cstdio>
#include <cstring>

#include "mapview/binding/gk_binding.h"
#include "mapview/map_state.h"
#include "platform/gk/gk.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "shell/msg_library.h"

namespace {

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
void put16(std::vector<std::uint8_t>& v, std::size_t at, int value) {
  v[at] = static_cast<std::uint8_t>(value);
  v[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// A saved-rectangle block whose header fits the bytes it has.
bool sound_block(const std::uint8_t* p, std::size_t n) {
  // The header must be present before its words are read. The third word is the bytes of one row
  // in one plane, so a width of 9 needs 2. Spare bytes after the rectangle are accepted.
  if (n < gk::kRectHeader) return false;
  const int w = le16(p), h = le16(p + 2), b = le16(p + 4);
  return w >= 1 && h >= 1 && w <= 640 && h <= 480 && b == (w + 7) / 8 && gk::rect_bytes(w, h) <= n;
}

char display_letter() {
  gk_word type = 0;
  gk_display_type(type);
  return type == 6 ? 'v' : 'e';
}

void reload(KeyedFile* lib, IconPtr& slot, const char* name, std::int16_t size_class) {
  map_icon_free(slot);
  map_icon_load(lib, name, size_class, slot);
}

}  // namespace

// A name over 8 characters is cut, and the key has no ending zero. The size class must be a single
// digit. "jet" with 'v' and 2 gives "iconv2jet" and five blanks.
void map_icon_key(const char* name, char letter, std::int16_t size_class, char key[kIconKeyLength]) {
  std::memset(key, ' ', kIconKeyLength);
  std::memcpy(key, "icon", 4);
  key[4] = letter;
  key[5] = static_cast<char>('0' + size_class);
  const std::size_t n = strnlen(name, kIconKeyLength - 6);
  std::memcpy(key + 6, name, n);
}

int map_icon_load(KeyedFile* library, const char* name, std::int16_t size_class, IconPtr& out) {
  out.reset();
  if (library == nullptr) return 0;
  std::vector<std::uint8_t> record(kIconRecordMax);
  map_icon_key(name, display_letter(), size_class, reinterpret_cast<char*>(record.data()));
  const std::int16_t length = kf_read(library, record.data(), record.size(), kIconKeyLength, kIconKeyLength);
  // Zero and negative results leave here too, as does a record too short for its key and size
  // word.
  if (length < kIconHeader) return 0;
  const std::size_t n = le16(record.data() + kIconKeyLength);
  // The image must lie inside the record and its header inside the image.
  if (kIconHeader + n > static_cast<std::size_t>(length) || !sound_block(record.data() + kIconHeader, n)) return 0;
  auto icon = std::make_unique<Icon>();
  icon->size = static_cast<std::uint16_t>(n);
  icon->image.assign(record.begin() + kIconHeader, record.begin() + kIconHeader + static_cast<long>(n));
  const std::uint8_t* mask = record.data() + kIconHeader + n;
  // A mask counts only when the record is exactly 16 + 2n bytes long and both headers agree.
  // Otherwise the symbol still loads, without a mask, and is drawn as a full rectangle.
  if (static_cast<std::size_t>(length) == 2 * n + kIconHeader && sound_block(mask, n) &&
      std::memcmp(mask, icon->image.data(), gk::kRectHeader) == 0) {
    icon->mask.assign(mask, mask + n);
  }
  out = std::move(icon);
  return 1;
}

void map_icon_free(IconPtr& icon) { icon.reset(); }

void map_icon_size(const Icon* icon, std::int16_t& height, std::int16_t& width) {
  if (icon == nullptr || icon->image.size() < gk::kRectHeader) {
    height = width = kIconFallbackSize;
    return;
  }
  // The header stores the width first, the reverse of the parameter order, so the two are easily
  // swapped.
  width = static_cast<std::int16_t>(le16(icon->image.data()));
  height = static_cast<std::int16_t>(le16(icon->image.data() + 2));
}

void map_draw_icon(const Icon* icon, std::int16_t x, std::int16_t y) {
  if (icon == nullptr) {
    gk_move_to(x, y);
    const gk_word kind = 2;
    gk_marker(kind);
    return;
  }
  std::int16_t h = 0, w = 0;
  map_icon_size(icon, h, w);
  // Halves round down: a symbol 7 wide at x = 100 starts at 97 and covers 97 to 103.
  const gk_word left = static_cast<gk_word>(x - (w >> 1)), top = static_cast<gk_word>(y - (h >> 1));
  if (!icon->mask.empty()) {
    // The mask goes first: it clears the screen under the opaque pixels and keeps the rest, then
    // the image is combined into the cleared places. In the other order the mask would wipe out
    // the picture.
    gk_restore_rect(left, top, icon->mask.data(), icon->mask.size(), gk::kPutMask);
    gk_restore_rect(left, top, icon->image.data(), icon->image.size(), gk::kPutCombine);
  } else {
    gk_restore_rect(left, top, icon->image.data(), icon->image.size(), gk::kPutCopy);
  }
}

void map_icon_set_init(IconSet& set) { set = IconSet{}; }

void map_icon_set_free(IconSet& set) { set = IconSet{}; }

void map_load_symbols(std::int16_t size_class, IconSet& set) {
  KeyedFile* lib = msg_state().library;
  const bool routed = grenv::word(env_state().grenv, grenv::kDisplayToggle) == 0;
  reload(lib, set.city, "city", size_class);
  reload(lib, set.major_city, "citym", size_class);
  reload(lib, set.jet, "jet", size_class);
  reload(lib, set.order, routed ? "rord" : "ord", size_class);
  reload(lib, set.location, "loc", size_class);
  reload(lib, set.plane, "plane", size_class);
  reload(lib, set.school, "school", size_class);
  reload(lib, set.park, "tree", size_class);
  // Shields come in one size whatever the scale, so they are read once.
  static constexpr const char* kSmall[4] = {"shldin", "shldus", "shldst", "shldrt"};
  static constexpr const char* kBig[4] = {"shlbin", "shlbus", "shlbst", "shlbrt"};
  static constexpr int kOrder[4] = {0, 3, 2, 1};  // in, rt, st, us
  // The index picks both name and slot, so the reading order does not change where a shield lands.
  // A shield that was not found is tried again at the next call.
  for (int i : kOrder)
    if (set.shields[i] == nullptr) map_icon_load(lib, kSmall[i], 4, set.shields[i]);
  for (int i : kOrder)
    if (set.big_shields[i] == nullptr) map_icon_load(lib, kBig[i], 4, set.big_shields[i]);
}

bool map_icon_pictures_parse(std::string_view text, std::vector<IconPicture>& out, std::string& error) {
  out.clear();
  IconPicture* open = nullptr;
  int line_no = 0;
  std::size_t pos = 0;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(line_no) + ": " + why;
    return false;
  };
  // The test includes pos == size, so a text ending in a line end gets one last empty line, which
  // leaves through the break. Without a final line end, pos passes the size and the loop stops.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(pos, end - pos));
    pos = end + 1;
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      open = nullptr;
      if (end == text.size()) break;
      continue;
    }
    if (line[0] == '#') continue;
    if (line.rfind("icon ", 0) == 0) {
      IconPicture p;
      p.line = line_no;
      char name[32] = {};
      int cls = 0, used = 0;
      if (std::sscanf(line.c_str() + 5, "%31s %d%n", name, &cls, &used) != 2 || line.c_str()[5 + used] != '\0')
        return fail("expected \"icon NAME CLASS\"");
      p.name = name;
      if (p.name.size() > static_cast<std::size_t>(kIconKeyLength - 6)) return fail("a symbol name has at most 8 characters");
      if (cls < 1 || cls > 4) return fail("the size class is 1 to 4");
      p.size_class = static_cast<std::int16_t>(cls);
      for (const IconPicture& q : out)
        if (q.name == p.name && q.size_class == p.size_class) return fail("symbol " + p.name + " given twice");
      out.push_back(p);
      // Taken anew after each push_back, because growing the vector may move the pictures and
      // leave an older pointer dangling.
      open = &out.back();
      continue;
    }
    if (open == nullptr) return fail("a picture row outside a picture");
    for (char c : line)
      if (!(c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return fail("rows hold '.', 0-9 and A-F only");
    if (!open->rows.empty() && line.size() != open->rows.front().size()) return fail("rows of one picture differ in length");
    open->rows.push_back(line);
    // Image and mask must fit the buffer the desk reads a symbol record into.
    if (kIconHeader + 2 * gk::rect_bytes(static_cast<int>(line.size()), static_cast<int>(open->rows.size())) >
        static_cast<std::size_t>(kIconRecordMax))
      return fail("symbol " + open->name + " is too large for its record");
  }
  for (const IconPicture& p : out)
    if (p.rows.empty()) {
      line_no = p.line;
      return fail("symbol " + p.name + " has no rows");
    }
  return true;
}

std::vector<std::uint8_t> map_icon_record(const IconPicture& p, char letter) {
  const int h = static_cast<int>(p.rows.size());
  const int w = h > 0 ? static_cast<int>(p.rows[0].size()) : 0;
  const int b = (w + 7) / 8;
  const std::size_t n = gk::rect_bytes(w, h);
  std::vector<std::uint8_t> image(n, 0), mask(n, 0);
  // Both blocks get the same header because the loader compares them and drops a mask that
  // differs.
  for (auto* block : {&image, &mask}) {
    put16(*block, 0, w);
    put16(*block, 2, h);
    put16(*block, 4, b);
  }
  for (int r = 0; r < h; ++r) {
    for (int x = 0; x < w; ++x) {
      const char c = p.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(x)];
      // Transparent: the mask keeps every plane of the screen and the image adds nothing.
      const int colour = c == '.' ? -1 : c <= '9' ? c - '0' : c - 'A' + 10;
      // Plane p holds bit p of the colour: 'A' is 10, binary 1010, and sets planes 1 and 3. An
      // opaque pixel leaves its mask bits zero, so colour 0 still covers the screen.
      for (int plane = 0; plane < 4; ++plane) {
        // Each row is four runs of b bytes, one per plane, leftmost pixel in the top bit. With
        // width 10, b is 2, and x = 9 of row 1 in plane 2 is byte (4 + 2) * 2 + 1 = 13 after the
        // header, bit 0x40.
        const std::size_t at = gk::kRectHeader + static_cast<std::size_t>((r * 4 + plane) * b + x / 8);
        const auto bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
        if (colour < 0) mask[at] |= bit;
        else if (colour >> plane & 1) image[at] |= bit;
      }
    }
  }
  char key[kIconKeyLength];
  map_icon_key(p.name.c_str(), letter, p.size_class, key);
  std::vector<std::uint8_t> record;
  record.reserve(kIconHeader + 2 * n);
  for (char c : key) record.push_back(static_cast<std::uint8_t>(c));
  record.push_back(static_cast<std::uint8_t>(n));
  record.push_back(static_cast<std::uint8_t>(n >> 8));
  for (const auto* block : {&image, &mask})
    for (std::uint8_t byte : *block) record.push_back(byte);
  return record;
}
