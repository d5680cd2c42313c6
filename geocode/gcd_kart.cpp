/*
 * Holds one geocoding index open on a shared handle and runs each address search on a handle of
 * its own taken from it. gcd_open_geocoder must have returned 1 first; without it gcd_search ends
 * with 772. A search sets its options, passes the six texts, collects the candidates and frees its
 * handle. gcd_check_status keeps the raw status and puts a message number into app_status, which
 * open and search replace by a broader one when they fail.
 */
#include "geocode/gcd_kart.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <new>

#include "geocode/gcd_city.h"
#include "geocode/gcd_locate.h"
#include "geocode/geo_api.h"
#include "platform/display/cp437.h"
#include "platform/dos/dos_path.h"
#include "process/app_process.h"
#include "records/location_record.h"

namespace {

// Null between calls unless an index is open: a failed open frees the handle again.
GeoHandle* g_geocoder = nullptr;
std::int16_t g_last_status = 0;

// Message numbers of the geocoder's errors 1 to 34.
constexpr std::int16_t kStatusMessage[35] = {0,   869, 870, 871, 872, 873, 874, 875, 876, 877, 878, 787,
                                             879, 880, 881, 883, 882, 884, 885, 799, 789, 790, 791, 792,
                                             793, 794, 197, 886, 795, 796, 887, 888, 797, 798, 889};
// The geoSort key of each match sort entry; the last leaves the order as found.
constexpr int kSortKeys[kMatchSortNone] = {0, 1, 2, 3, 4, 5, 6, 7};

// A text of at most `limit` characters in the geocoder's character set, in a buffer it may trim.
std::string latin(const char* text, std::size_t limit) { return gcd_to_latin1(std::string(text, strnlen(text, limit))); }

void copy_field(char* out80, const std::string& s) {
  const std::size_t n = std::min<std::size_t>(s.size(), kAddressTextLength);
  std::memcpy(out80, s.data(), n);
  out80[n] = '\0';
}

// Bytes from 0x80 up pass, since code page 437 has letters there; control characters and DEL end a
// text.
bool printable(unsigned char c) { return c >= 0x20 && c != 0x7F; }

}  // namespace

int& gcd_match_sort() {
  static int key = kMatchSortNone;
  return key;
}

std::int16_t gcd_last_status() { return g_last_status; }

// One byte becomes one byte, so a length limit applied before the translation still holds after
// it. 0x90 is U+00C9 and becomes 0xC9; 0xB0 is U+2591, above 0xFF, and becomes '?'.
std::string gcd_to_latin1(const std::string& in) {
  std::string out(in);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) continue;
    const char32_t u = cp437::to_unicode(b);
    c = u < 0x100 ? static_cast<char>(u) : '?';
  }
  return out;
}

std::string gcd_from_latin1(const std::string& in) {
  std::string out(in);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) continue;
    const auto m = cp437::from_unicode(b);
    c = m ? static_cast<char>(*m) : '?';
  }
  return out;
}

std::int32_t gcd_degrees_units(float degrees) {
  // A stored float past any position (or no number at all) is no position: 0, as a city
  // without coordinates, rather than a conversion that overflows.
  if (!(std::fabs(degrees) <= 180.0f)) return 0;
  // A float times 10000 is exact in double, so the truncation acts on the true value: -97.125
  // gives -971250. The limit of 180 keeps the result within 1800000 either way.
  return static_cast<std::int32_t>(std::trunc(static_cast<double>(degrees) * 10000.0));
}

// Zero and warnings leave app_status as it was. Status 28 gives message 795; a number above 34 is
// returned but sets no message.
std::int16_t gcd_check_status(const GeoHandle* h) {
  g_last_status = static_cast<std::int16_t>(geoStatus(h));
  if (g_last_status > 0 && g_last_status <= 34) app_status() = kStatusMessage[g_last_status];
  return g_last_status;
}

std::int16_t gcd_open_geocoder(const std::string& path) {
  if (g_geocoder != nullptr) gcd_close_geocoder();
  g_geocoder = geoInit();
  if (g_geocoder == nullptr) {
    app_status() = kMsgGeocoderOpen;
    return 0;
  }
  gcd_check_status(g_geocoder);
  const std::optional<std::string> host = dos::host_path(path);
  geoOpenIndex(g_geocoder, host ? host->c_str() : path.c_str());
  // Here even a warning fails the open. 767 replaces the message from the table, while
  // gcd_last_status still gives the raw number.
  if (gcd_check_status(g_geocoder) != 0) {
    app_status() = kMsgGeocoderOpen;
    geoFree(g_geocoder);
    g_geocoder = nullptr;
    return 0;
  }
  return 1;
}

int gcd_close_geocoder() {
  if (g_geocoder == nullptr) return 0;
  geoCloseIndex(g_geocoder);
  GeoHandle* left = geoFree(g_geocoder);
  // The pointer is dropped before the result is examined, so a failed free is not tried again on
  // the same handle.
  g_geocoder = nullptr;
  if (left != nullptr) {
    app_status() = kMsgGeocoderFree;
    return 1;
  }
  return 0;
}

bool gcd_geocoder_open() { return g_geocoder != nullptr; }

// The first text refused stops the rest, and its number tells which: 775 street, 776 cross street,
// 777 house number, 778 city or state, 779 ZIP.
int gcd_set_inputs(GeoHandle* s, const AddressWorkRecord& w, std::int16_t& error) {
  // Only an error stops: a warning (a negative status, as WILD matching gives) lets the search go on.
  auto step = [&](std::int16_t number) {
    if (gcd_check_status(s) > 0) {
      error = number;
      return false;
    }
    return true;
  };
  std::string t = latin(w.street, 30);
  geoSetStreet(s, t.data());
  if (!step(775)) return 0;
  t = latin(w.cross_street, kAddressTextLength);
  geoSetCrossStreet(s, t.data());
  if (!step(776)) return 0;
  t = latin(w.number, kAddressTextLength);
  geoSetNumber(s, t.c_str());
  if (!step(777)) return 0;
  t = latin(w.city, kAddressTextLength);
  geoSetCity(s, t.data());
  if (!step(778)) return 0;
  t = latin(w.state, kAddressTextLength);
  geoSetState(s, t.data());
  if (!step(778)) return 0;
  t = latin(w.zip, kAddressTextLength);
  geoSetZip(s, t.data());
  if (!step(779)) return 0;
  return 1;
}

// kind is written only once candidates have been copied; on a return of 0 the caller's value
// stands.
int gcd_collect_matches(GeoHandle* s, std::int16_t& kind, std::vector<AddressMatch>& matches) {
  matches.clear();
  geoSearch(s);
  if (gcd_check_status(s) > 0) return 0;
  const int sort = gcd_match_sort();
  if (sort >= 0 && sort < kMatchSortNone) geoSort(s, kSortKeys[sort]);
  const int count = geoMatchCount(s);
  if (gcd_check_status(s) > 0 || count <= 0) return 0;
  try {
    matches.assign(static_cast<std::size_t>(count) + 1, AddressMatch{});
  } catch (const std::bad_alloc&) {
    app_status() = kMsgMatchMemory;
    return 0;
  }
  auto width = [](int w) { return static_cast<std::size_t>(std::max(w, 0)) + 1; };
  std::string city(width(geoCityWidth(s)), '\0'), zip(width(geoZipWidth(s)), '\0');
  // The street buffer also holds " & " and the cross street of an intersection.
  std::string street(width(geoStreetWidth(s)) + 3 + width(geoCrossStreetWidth(s)), '\0');
  std::string cross(width(geoCrossStreetWidth(s)), '\0');
  std::string state(width(geoStateWidth(s)), '\0');
  int last = 0;
  for (int n = 0; n < count; ++n) {
    last = geoMatchType(s, n);
    geoMatchCity(s, n, city.data(), city.size());
    geoMatchZip(s, n, zip.data(), zip.size());
    geoMatchStreet(s, n, street.data(), width(geoStreetWidth(s)));
    geoMatchState(s, n, state.data(), state.size());
    std::int32_t y = 0, x = 0;
    geoMatchPosition(s, n, &y, &x);
    std::string text(street.c_str());
    if (last == 2) {
      geoMatchCrossStreet(s, n, cross.data(), cross.size());
      text += " & ";
      text += cross.c_str();
    }
    // Type 1 without flag bit 0x40 is reported as kind 3. Each round overwrites the value, so the
    // caller learns the kind of the last candidate.
    if (last == 1 && (geoMatchFlags(s, n) & 0x40u) == 0) last = 3;
    AddressMatch& m = matches[static_cast<std::size_t>(n)];
    text = gcd_from_latin1(text);
    // The copies write no terminator and rely on the zero-filled record. The street keeps its 26th
    // byte zero and the ZIP its 10th, but a city of 20 characters fills its field and must be read
    // by length.
    std::memcpy(m.street, text.data(), std::min<std::size_t>(text.size(), kMatchStreetLength));
    const std::string c = gcd_from_latin1(city.c_str()), z = gcd_from_latin1(zip.c_str());
    std::memcpy(m.city, c.data(), std::min<std::size_t>(c.size(), kMatchCityLength));
    std::memcpy(m.zip, z.data(), std::min<std::size_t>(z.size(), kMatchZipLength - 1));
    // A full circle is 2^32 units, so a signed position covers -180 to 180 degrees: 1073741824, a
    // quarter of the circle, gives 90.
    constexpr double kUnit = 360.0 / 4294967296.0;
    m.latitude = static_cast<float>(y * kUnit);
    m.longitude = static_cast<float>(x * kUnit);
  }
  kind = static_cast<std::int16_t>(last);
  return count;
}

// app_status is not cleared here, and a number left from before would come out as the error, so
// callers start from 0. kind is kept when nothing is found and set to 0 when an input is refused.
int gcd_search(const AddressWorkRecord& work, std::int16_t& kind, std::int16_t& error,
               std::vector<AddressMatch>& matches) {
  error = 0;
  matches.clear();
  GeoHandle* s = g_geocoder != nullptr ? geoNewSearch(g_geocoder, kGcdSearchCapacity) : nullptr;
  if (s == nullptr || gcd_check_status(s) != 0) {
    if (s != nullptr) geoFreeSearch(s);
    app_status() = error = kMsgNewSearch;
    return 0;
  }
  const std::uint32_t* o = gcd_state().kart_match;
  // An exact choice is 0 and adds no bit. The default words 4, 16, 512 and 4096 together with
  // 0xC000 give 0xD214.
  geoSetOptions(s, o[0] | o[1] | o[2] | o[3] | 0xC000u);
  std::int16_t input_error = 0;
  if (gcd_set_inputs(s, work, input_error) == 0) {
    kind = 0;
    geoFreeSearch(s);
    app_status() = error = input_error;
    return 0;
  }
  std::int16_t last = kind;
  const int count = gcd_collect_matches(s, last, matches);
  if (app_status() != 0) error = app_status();
  // geoFreeSearch hands back the handle the search was taken from; anything else counts as a
  // failed free and the matches are dropped.
  if (geoFreeSearch(s) != g_geocoder) {
    app_status() = error = kMsgGeocoderFree;
    matches.clear();
    return 0;
  }
  if (count > 0) kind = last;
  return count;
}

bool gcd_is_number(const char* text) {
  for (const char* p = text; *p != '\0'; ++p)
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  return true;
}

// Splits only when the first word is all digits and text follows its blank: "12A MAIN" and "123"
// go whole into the street. " MAIN ST" has an empty first word, which passes as a number, so the
// street becomes "MAIN ST" and the number stays empty.
void gcd_split_number(const char* text, char* number80, char* street80) {
  const std::size_t len = strnlen(text, kAddressTextLength);
  std::size_t word = 0;
  while (word < len && text[word] != ' ') ++word;
  std::size_t rest = word < len ? word + 1 : word;
  std::size_t end = rest;
  while (end < len && printable(static_cast<unsigned char>(text[end]))) ++end;
  const std::string first(text, word);
  if (end > rest && gcd_is_number(first.c_str())) {
    copy_field(number80, first);
    copy_field(street80, std::string(text + rest, end - rest));
  } else {
    number80[0] = '\0';
    copy_field(street80, std::string(text, len));
  }
}

void gcd_split_cross_street(const char* text, char* cross80) {
  const std::size_t len = strnlen(text, kAddressTextLength);
  const char* at = static_cast<const char*>(std::memchr(text, '@', len));
  if (at == nullptr) {
    cross80[0] = '\0';
    return;
  }
  const char* p = at + 1;
  const char* end = text + len;
  const char* q = p;
  while (q < end && printable(static_cast<unsigned char>(*q))) ++q;
  copy_field(cross80, std::string(p, static_cast<std::size_t>(q - p)));
}

void gcd_build_work_record(const LocationRecord& loc, AddressWorkRecord& w) {
  std::memset(&w, 0, sizeof w);
  // The 33rd byte is never written and ends both 32-character lines.
  char line[33] = {};
  std::memcpy(line, loc.address[1], 32);
  gcd_split_number(line, w.number, w.street);
  std::memcpy(line, loc.address[2], 32);
  gcd_split_cross_street(line, w.cross_street);
  std::memcpy(w.city, loc.city, sizeof loc.city);
  std::memcpy(w.state, loc.state, sizeof loc.state);
  std::memcpy(w.zip, loc.zip, sizeof loc.zip);
  gcd_clear_leading_blanks(w.zip);
}
