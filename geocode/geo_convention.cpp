/*
 * Turns a convention code into a table of function pointers and supplies the functions behind it.
 * A caller looks the code up by name, binds the table, then passes street text through prepare and
 * afterwards parse, which writes into ten buffers attached beforehand with geoBindParse. Two codes
 * get the grammar-based pair, the rest a pair that copies text unchanged. Text the grammar path
 * refuses still comes back as a name with weight 0, so callers must look at the return value or
 * the weight to tell the cases apart.
 */
#include "geocode/geo_convention.h"

#include <cstring>

#include "geocode/geo_street.h"
#include "geocode/geo_util.h"

namespace {

// Lookups compare the stored code, not the row position, and stop at a null name, so that last row
// has to stay.
struct ConventionEntry {
  const char* name;
  int code;
};
// An empty first entry and an empty last entry that ends the table.
const ConventionEntry kConventions[] = {
    {"", 0},           {"BRITISH", 1},        {"CANADIAN/FRENCH", 2}, {"DANISH", 3},  {"DUTCH", 4},
    {"FLEMISH", 5},    {"FRENCH/BELGIAN", 6}, {"GERMAN", 7},          {"ITALIAN", 8}, {"NORWEGIAN", 9},
    {"NORTH AMERICAN", 10}, {"SPANISH", 11},  {"SWISS/GERMAN", 12},   {"JAPANESE", 13}, {"NULL", 14},
    {nullptr, 0},
};

// Copies at most kGeoPartLength - 1 characters and terminates.
void put_part(char* out, const char* text) {
  std::size_t n = std::strlen(text);
  if (n > kGeoPartLength - 1) n = kGeoPartLength - 1;
  std::memcpy(out, text, n);
  out[n] = 0;
}

// Works on a local copy because geoTrim edits in place and text is const. The cut to 79 characters
// comes before the trim, so leading blanks use up part of that room.
void whole_name(const char* text, GeoStreetParse* parse) {
  geoClearParse(parse);
  char buf[kGeoPartLength];
  put_part(buf, text);
  geoTrim(buf);
  put_part(parse->text[kGeoParseName], buf);
  put_part(parse->text[kGeoParseName + kGeoParseAbbrev], buf);
}

void start_nothing(int) {}
void nothing() {}

// The stored text always ends within the buffer, so a long street text is cut, never left open.
char* null_prepare(const char* text, char* buffer, std::size_t length) {
  // With a length of 0, length - 1 would wrap to a huge value and the copy would run past the
  // buffer.
  if (length == 0) return buffer;
  std::size_t n = std::strlen(text);
  if (n > length - 1) n = length - 1;
  std::memcpy(buffer, text, n);
  std::memset(buffer + n, 0, length - n);
  return buffer;
}

// Unlike whole_name this neither trims nor reports failure: the text lands in both name slots as
// given and the result is 0.
int null_parse(const char* text, GeoStreetParse* parse) {
  geoClearParse(parse);
  put_part(parse->text[kGeoParseName], text);
  put_part(parse->text[kGeoParseName + kGeoParseAbbrev], text);
  return 0;
}

void bind_null(GeoConventionMethods* m) {
  *m = GeoConventionMethods{start_nothing, nothing, null_prepare, nothing, null_parse, nothing, nothing, nothing};
}

void bind_north_american(GeoConventionMethods* m) {
  *m = GeoConventionMethods{start_nothing, nothing, geoPrepareText, nothing, geoParseStreetName, nothing, nothing, nothing};
}

// Bytes from 192 up are the accented letters of ISO 8859-1, except the signs × (215) and ÷ (247).
bool is_letter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 192 && c != 215 && c != 247);
}

}  // namespace

// Only pointers are stored, so the buffers must outlive the parse, and binding must come before
// geoClearParse, which writes through them.
void geoBindParse(GeoStreetParse* parse, char (*buffers)[kGeoPartLength]) {
  for (int i = 0; i < 10; ++i) parse->text[i] = buffers[i];
}

void geoClearParse(GeoStreetParse* parse) {
  for (char* t : parse->text) t[0] = 0;
  parse->weight = 0;
}

int geoConventionCode(char* name) {
  geoUpperCase(name);
  for (const ConventionEntry* e = kConventions + 1; e->name; ++e)
    if (std::strcmp(e->name, name) == 0) return e->code;
  return 0;
}

const char* geoConventionName(int code) {
  for (const ConventionEntry* e = kConventions + 1; e->name; ++e)
    if (e->code == code) return e->name;
  return "";
}

// Codes 3, 5, 8, 9 and 11 have names in the table but fall to the default with 0, as do unknown
// codes; the table is callable even then.
int geoBindConvention(GeoConventionMethods* methods, int code) {
  int result = 0;
  switch (code) {
    case 1:
    case 10:
      bind_north_american(methods);
      result = 1;
      break;
    case 2:
    case 4:
    case 6:
    case 7:
    case 12:
    case 13:
    case 14:
      bind_null(methods);
      result = 1;
      break;
    default:
      bind_null(methods);
      result = 0;
      break;
  }
  methods->start(result);
  return result;
}

void geoUpperCase(char* text) {
  for (; *text; ++text)
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

// For "  A B " start is 2 and n shrinks from 4 to 3, giving "A B". Blanks alone give an empty
// text. The ranges can overlap, hence memmove.
char* geoTrim(char* text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  std::size_t start = 0;
  while (space(text[start])) ++start;
  std::size_t n = std::strlen(text + start);
  while (n > 0 && space(text[start + n - 1])) --n;
  std::memmove(text, text + start, n);
  text[n] = 0;
  return text;
}

bool geoTextUsable(const char* text) {
  if (text[0] == 0) return false;
  for (; *text; ++text) {
    // Where char is signed, accented bytes would be negative and fail the range tests without this
    // cast.
    auto c = static_cast<unsigned char>(*text);
    if (is_letter(c) || (c >= '0' && c <= '9')) continue;
    if (c == '\t' || c == '\n' || c == ' ' || c == '\'' || c == '-' || c == '/' || c == '^') continue;
    return false;
  }
  return true;
}

char* geoPrepareText(const char* text, char* buffer, std::size_t length) {
  if (length == 0) return buffer;
  std::size_t o = 0;
  // One byte always stays for the terminator, so the buffer is a text whatever was typed.
  for (; *text && o < length - 1; ++text) {
    auto c = static_cast<unsigned char>(*text);
    if (c == 223) {
      // ß becomes two letters, and half a pair is never stored: with length 5 and three characters
      // written, 3 + 2 exceeds 4, so the text ends there.
      if (o + 2 > length - 1) break;
      buffer[o++] = 'S';
      buffer[o++] = 'S';
      continue;
    }
    // ð (240) and ÷ (247) have no capital of their own in ISO 8859-1.
    if (c >= 224 && c <= 253 && c != 240 && c != 247)
      c = static_cast<unsigned char>(c - 32);
    else if (c >= 'a' && c <= 'z')
      c = static_cast<unsigned char>(c - 'a' + 'A');
    buffer[o++] = static_cast<char>(c);
  }
  buffer[o] = 0;
  return buffer;
}

int geoParseStreetName(const char* text, GeoStreetParse* parse) {
  if (!geoTextUsable(text)) {
    whole_name(text, parse);
    return 1;
  }
  char escaped[kGeoPartLength];
  // The last byte stays for the terminator, so no escape is cut short there to read as digits.
  geoEscapeForScanner(text, escaped, sizeof escaped - 1);
  escaped[kGeoPartLength - 1] = 0;
  char buffers[10][kGeoPartLength];
  // The grammar fills these local buffers, whose texts are still escaped; the caller's parse is
  // written only once the outcome is known.
  GeoStreetParse work;
  geoBindParse(&work, buffers);
  geoClearParse(&work);
  GeoScanState state;
  state.text = escaped;
  state.work = &work;
  if (geoParseDriver(&state) != 0) {
    // The fallback takes the original text, not the escaped copy, so no escapes reach the caller.
    whole_name(text, parse);
    return 1;
  }
  for (int i = 0; i < 10; ++i) {
    geoUnescape(work.text[i], parse->text[i], kGeoPartLength);
    parse->text[i][kGeoPartLength - 1] = 0;
  }
  parse->weight = work.weight;
  return 0;
}
