// Map symbols: small pictures with transparent surroundings, kept in the definition library in
// one drawing per display letter and size class, loaded into the map's symbol set and put
// centred on screen points. Also the text form the pictures are written in (data/kvdef) and
// the records kvtool builds from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct KeyedFile;

inline constexpr int kIconKeyLength = 14;
inline constexpr int kIconHeader = 16;          // key and the image size
inline constexpr int kIconRecordMax = 3000;     // the read buffer
// A symbol missing from the library still has a size for layout and picks, and draws a marker.
inline constexpr std::int16_t kIconFallbackSize = 7;

struct Icon {
  std::vector<std::uint8_t> image;  // the kernel's saved-rectangle block
  std::vector<std::uint8_t> mask;   // empty: none
  std::uint16_t size = 0;           // bytes of the image
};

using IconPtr = std::unique_ptr<Icon>;

// The loaded symbols; an empty slot is a symbol the library did not have.
struct IconSet {
  IconPtr location;    // "loc"
  IconPtr order;       // "ord" (pending orders) or "rord" (routed orders)
  IconPtr jet;
  IconPtr city;
  IconPtr major_city;  // "citym"
  IconPtr park;        // "tree"
  IconPtr plane;
  IconPtr school;
  IconPtr shields[4];      // "shldin", "shldus", "shldst", "shldrt": small
  IconPtr big_shields[4];  // "shlbin", "shlbus", "shlbst", "shlbrt"
};

void map_icon_set_init(IconSet& set);
// Releases and reloads the eight map symbols in the size class; shields are loaded (size 4)
// only into slots that are still empty.
void map_load_symbols(std::int16_t size_class, IconSet& set);
void map_icon_set_free(IconSet& set);

// "icon", the display letter, '0' + size class, the name blank-padded to 14 characters.
void map_icon_key(const char* name, char letter, std::int16_t size_class, char key[kIconKeyLength]);
// 1 with the symbol, 0 and null when the library has none, or the record is not sound (an
// image size that does not fit the record, or a picture header that does not fit the image).
int map_icon_load(KeyedFile* library, const char* name, std::int16_t size_class, IconPtr& out);
void map_icon_free(IconPtr& icon);
// Height and width from the image's header (height first); the fallback size for no symbol.
void map_icon_size(const Icon* icon, std::int16_t& height, std::int16_t& width);
// Puts the symbol centred on the point: through its mask when it has one. No symbol: a marker
// of the current colour.
void map_draw_icon(const Icon* icon, std::int16_t x, std::int16_t y);

// ---- The text form of the pictures ----------------------------------------------------------
struct IconPicture {
  std::string name;
  std::int16_t size_class = 0;
  std::vector<std::string> rows;  // '.' transparent, '0'-'9', 'A'-'F' a colour
  int line = 0;
};
// Parses the pictures; false with "line N: ..." in `error`.
bool map_icon_pictures_parse(std::string_view text, std::vector<IconPicture>& out, std::string& error);
// The library record of a picture for a display letter: key, image and mask.
std::vector<std::uint8_t> map_icon_record(const IconPicture& picture, char letter);
