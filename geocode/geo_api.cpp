/*
 * Turns handle calls into index lookups and searches. geoInit builds the index context and its
 * buffers, geoOpenIndex loads a file into them, and geoNewSearch makes a query that borrows the
 * same context. The setters translate texts into numeric codes of the index's subtables, and a
 * street name into a slot with a present flag. geoSearch then chooses the address, intersection or
 * street search from what is present and translates the searcher's result into the handle's
 * status.
 */
#include "geocode/geo_api.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "geocode/geo_convention.h"
#include "geocode/geo_search.h"
#include "geocode/geo_util.h"

namespace {

constexpr std::size_t kWorkSize = 2 * kGeoHalfBuffer;
constexpr std::size_t kPairSize = 2 * kGeoBlockSize;

// A text's position is its status code: 26 is "address not found". New texts can therefore only go
// at the end, along with the upper limit in geoErrorText.
const char* const kTexts[] = {
    "",
    "street name not specified",
    "no input text supplied",
    "unable to parse street name",
    "unable to parse cross street name",
    "invalid address text",
    "invalid street name text",
    "invalid cross street name text",
    "invalid city name text",
    "invalid postal code text",
    "invalid location type",
    "error while searching database",
    "street name prefix not valid",
    "street name suffix not valid",
    "exact match for street not found",
    "exact match for cross street not found",
    "city name not found",
    "zip code not found",
    "too many matches found",
    "i/o error reading database",
    "no more memory available",
    "geocoding index file not found",
    "file is not a geocoding index",
    "handle is not a geocoding handle",
    "handle is not a search handle",
    "not that many candidates in match",
    "address not found",
    "intersection not found",
    "not enough information to complete search",
    "invalid coordinates",
    "invalid state name text",
    "state not found",
    "end of file reached",
    "not that many entries in table",
    "invalid distance",
    "invalid match type for requested data",
    "no subtable selected",
    "wrong type of geoIndex",
    "exact match for heading not found",
    "exact match for listing name not found",
    "invalid scrolling direction specified",
    "end of table in direction specified",
    "scrolling has not been initialized for this table",
    "wrong type of geoTable",
};

// Constructs a T in memory from geoAlloc, or returns null without constructing anything. Such an
// object goes back through drop, which runs the destructor before releasing the memory.
template <typename T>
T* make() {
  void* p = geoAlloc(sizeof(T));
  return p ? new (p) T() : nullptr;
}
template <typename T>
void drop(T* p) {
  if (!p) return;
  p->~T();
  geoRelease(p);
}

bool geocoding(const GeoHandle* h) { return h && h->magic == kGeoHandleMagic; }
// Also requires the search state, because geoNewSearch can return a handle whose state could not
// be allocated. The setters and geoSearch dereference both pointers on the strength of this test.
bool searching(const GeoHandle* h) { return h && h->magic == kGeoSearchMagic && h->search && h->index; }

void set(GeoHandle* h, int status) { h->status = static_cast<std::int16_t>(status); }

// Cuts leading blanks and ends the text after its last non-blank character.
char* trim_in_place(char* text) {
  char* p = text;
  while (*p == ' ') ++p;
  std::size_t n = std::strlen(p);
  while (n > 0 && p[n - 1] == ' ') --n;
  // Source and target overlap once leading blanks are cut, hence memmove. For blanks only, n is 0
  // and the text becomes empty.
  std::memmove(text, p, n);
  text[n] = 0;
  return text;
}

// The text, cut to what the field holds.
void copy_cut(char* field, std::size_t size, const char* text) {
  // The size must be at least 1, since one byte is kept for the terminator.
  std::size_t n = strnlen(text, size - 1);
  std::memcpy(field, text, n);
  field[n] = 0;
}

// Codes are stored in 16 bits with -1 for none, so a failed lookup and a result above 32767 both
// become -1.
std::int16_t exact_code(GeoIndexContext* ctx, int table, const char* text) {
  std::int32_t r = geoKeySearch(ctx, table, text, false);
  return r < 0 || r > 0x7FFF ? std::int16_t{-1} : static_cast<std::int16_t>(r);
}

// A blank or ignored field gives code -1 and status 0, without a lookup. An unknown name gives -1
// and a negative warning if the wild option is set, so the search can go on; otherwise *code keeps
// its value and the status is the positive number.
void set_component(GeoHandle* s, char* text, int table, std::uint32_t ignore, std::uint32_t wild, int warning,
                   std::int16_t* code) {
  if (!searching(s)) return;
  set(s, 0);
  GeoSearchState* st = s->search;
  s->index->internal = 0;
  // A field of blanks only is as empty as an empty one.
  trim_in_place(text);
  if (text[0] == 0 || (st->options & ignore)) {
    *code = -1;
    return;
  }
  std::int16_t r = exact_code(s->index, table, text);
  if (r >= 0) {
    *code = r;
  } else if (st->options & wild) {
    *code = -1;
    set(s, -warning);
  } else {
    set(s, warning);
  }
}

// Handles the street for k = 0 and the cross street for k = 1. The text is parsed, prefix and
// suffix become codes, and the name is looked up to fill the slot. geoSearch goes by present[k],
// which becomes 1 only when that lookup gives a usable place.
void set_street(GeoHandle* s, char* text, int k) {
  if (!searching(s)) return;
  set(s, 0);
  GeoSearchState* st = s->search;
  GeoIndexContext* ctx = s->index;
  ctx->internal = 0;
  if (ctx->type != 1) {
    set(s, 37);
    return;
  }
  GeoStreetSlot& slot = st->slot[k];
  // The old result is dropped before the steps that can fail, so an early return below leaves the
  // street absent rather than pointing to the previous one.
  slot = GeoStreetSlot{};
  slot.block = -1;
  st->present[k] = 0;
  if (text[0] == 0) {
    st->street[k][0] = 0;
    st->prefix[k] = st->suffix[k] = -1;
    return;
  }
  char prepared[kGeoPartLength];
  char buffers[10][kGeoPartLength];
  GeoStreetParse parse;
  // The parse works on local buffers, so the name must be copied into the search state before this
  // call ends.
  geoBindParse(&parse, buffers);
  geoClearParse(&parse);
  s->methods->prepare(text, prepared, sizeof prepared);
  int parsed = s->methods->parse(prepared, &parse);
  const char* name;
  // Text that does not parse is tried as one whole name without prefix or suffix. The warning -3
  // or -4 is provisional: an exact hit below clears it and a failed lookup replaces it.
  if (parsed != 0) {
    trim_in_place(text);
    name = text;
    st->prefix[k] = st->suffix[k] = -1;
    set(s, k == 0 ? -3 : -4);
  } else {
    name = parse.text[kGeoParseName + kGeoParseAbbrev];
    bool stop = false;
    struct Part {
      int text, table;
      std::uint32_t ignore, wild;
      int error;
      std::int16_t* code;
    } parts[] = {{kGeoParsePrefix + kGeoParseAbbrev, kGeoSubPrefix, kGeoPrefixIgnore, kGeoPrefixWild, 12, &st->prefix[k]},
                 {kGeoParseSuffix + kGeoParseAbbrev, kGeoSubSuffix, kGeoSuffixIgnore, kGeoSuffixWild, 13, &st->suffix[k]}};
    // The prefix comes first; if it is unknown and not wild, the suffix is not looked up and the
    // status stays 12. If both are wild and unknown, -13 replaces -12.
    for (const Part& p : parts) {
      if (stop) break;
      if (st->options & p.ignore) {
        *p.code = -1;
        continue;
      }
      std::int16_t r = exact_code(ctx, p.table, parse.text[p.text]);
      if (r >= 0) {
        *p.code = r;
      } else if (st->options & p.wild) {
        // WILD: candidates need not match the prefix or suffix, so the name is still looked up.
        *p.code = -1;
        set(s, -p.error);
      } else {
        *p.code = -1;
        set(s, p.error);
        stop = true;
      }
    }
    // The name is stored, but present[k] stays 0, so geoSearch will not use this street.
    if (stop) {
      copy_cut(st->street[k], sizeof st->street[k], name);
      return;
    }
  }
  copy_cut(st->street[k], sizeof st->street[k], name);
  bool partial = (st->options & kGeoPartialNames) != 0;
  // The prefix and suffix lookups share this context. Clearing the error here makes a nonzero
  // value afterwards belong to the name lookup.
  ctx->internal = 0;
  GeoLookup found = geoStreetLookup(ctx, st->street[k], partial, &slot);
  std::uint32_t exact = k == 0 ? kGeoSwStreetExact : kGeoSwCrossExact;
  if (found == kGeoFound) {
    // Only the parse warning is taken back; a prefix or suffix warning stays for the caller.
    if (s->status == -3 || s->status == -4) set(s, 0);
    st->switches |= exact;
    st->present[k] = 1;
  } else if (found == kGeoNearest && partial) {
    // An earlier call may have set the exact switch, so a nearest match has to clear it.
    st->switches &= ~exact;
    st->present[k] = 1;
  } else {
    st->present[k] = 0;
    slot.block = -1;
    // An internal error outranks a plain miss. A read error becomes 19, while other codes pass
    // through unchanged.
    if (ctx->internal != 0) {
      set(s, ctx->internal == kGeoErrRead ? 19 : ctx->internal);
      ctx->pair.block = -1;
    } else {
      set(s, k == 0 ? 14 : 15);
    }
  }
}

}  // namespace

// Null means that the handle itself could not be allocated. When a later allocation fails, the
// handle is still returned, with status 20, so callers must check the status and not just the
// pointer.
GeoHandle* geoInit() {
  auto* h = make<GeoHandle>();
  if (!h) return nullptr;
  *h = GeoHandle{kGeoHandleMagic, 0, nullptr, nullptr, nullptr, nullptr, nullptr};
  h->index = make<GeoIndexContext>();
  h->methods = make<GeoConventionMethods>();
  h->names = make<GeoNameTables>();
  if (!h->index || !h->methods || !h->names) {
    set(h, 20);
    return h;
  }
  geoBindConvention(h->methods, 14);
  GeoIndexContext* c = h->index;
  c->work = static_cast<std::uint8_t*>(geoAlloc(kWorkSize));
  c->pair.own = static_cast<std::uint8_t*>(geoAlloc(kPairSize));
  c->pair.size = kPairSize;
  c->coords = static_cast<std::int32_t*>(geoAlloc(4 * kGeoArrayCapacity * sizeof(std::int32_t)));
  c->ranges = static_cast<std::int16_t*>(geoAlloc(4 * kGeoArrayCapacity * sizeof(std::int16_t)));
  c->header = static_cast<std::uint8_t*>(geoAlloc(kGeoBlockSize));
  c->header_size = kGeoBlockSize;
  if (!c->work || !c->pair.own || !c->coords || !c->ranges || !c->header) {
    set(h, 20);
    return h;
  }
  // The halves lie at offsets 0 and kGeoHalfBuffer of the one work buffer. They are not
  // allocations of their own, so geoFree releases only the work buffer.
  for (int k = 0; k < 2; ++k) {
    c->halves[k].own = c->work + kGeoHalfBuffer * static_cast<std::size_t>(k);
    c->halves[k].size = kGeoHalfBuffer;
  }
  c->current = &c->pair;
  return h;
}

// Returns 0 on success and failure alike; the outcome is in the status. The previous index is
// closed before the new one is tried, so a failed open leaves none open.
int geoOpenIndex(GeoHandle* h, const char* path) {
  if (!geocoding(h)) return 0;
  set(h, 0);
  GeoIndexContext* c = h->index;
  if (!c || !c->work) {
    set(h, 20);
    return 0;
  }
  if (!c->header) {
    c->header = static_cast<std::uint8_t*>(geoAlloc(kGeoBlockSize));
    c->header_size = kGeoBlockSize;
    if (!c->header) {
      set(h, 20);
      return 0;
    }
  }
  geoIndexClose(c);
  int code = geoIndexOpen(c, path);
  if (code != 0) {
    geoIndexClose(c);
    switch (code) {
      case kGeoErrOpen: set(h, 21); break;
      case 1001:
      case kGeoErrRead: set(h, 19); break;
      case kGeoErrHeader: set(h, 22); break;
      case kGeoErrContext: set(h, 23); break;
      case kGeoErrNoBuffer: set(h, 20); break;
      default: set(h, code); break;
    }
    return 0;
  }
  // set_street prepares and parses through these methods, so they must match the opened index.
  geoBindConvention(h->methods, c->convention);
  GeoNameTables* t = h->names;
  t->city = geoSubtableCount(c, kGeoSubCity);
  t->state = geoSubtableCount(c, kGeoSubState);
  // For other index types the three street counts are set to 0, which also removes those of an
  // index opened earlier.
  bool street = c->type == 1;
  t->zip = street ? geoSubtableCount(c, kGeoSubZip) : 0;
  t->prefix = street ? geoSubtableCount(c, kGeoSubPrefix) : 0;
  t->suffix = street ? geoSubtableCount(c, kGeoSubSuffix) : 0;
  c->current = &c->pair;
  // An error met while counting does not fail the open and must not leak into the first query.
  c->internal = 0;
  return 0;
}

int geoCloseIndex(GeoHandle* h) {
  if (!geocoding(h)) return 0;
  set(h, 0);
  if (h->methods) h->methods->release();
  if (h->index) geoIndexClose(h->index);
  return 0;
}

// A handle of another kind is returned untouched, so null means it was freed. Closing comes first
// because it still needs the methods and the index. Search handles hold the same index pointer and
// must not run queries afterwards.
GeoHandle* geoFree(GeoHandle* h) {
  if (!geocoding(h)) return h;
  geoCloseIndex(h);
  drop(h->names);
  drop(h->methods);
  if (GeoIndexContext* c = h->index) {
    geoRelease(c->header);
    geoRelease(c->work);
    geoCacheRelease(c);
    geoRelease(c->pair.own);
    geoRelease(c->coords);
    geoRelease(c->ranges);
    drop(c);
  }
  h->magic = 0;
  drop(h);
  return nullptr;
}

// The three memory failures differ. Without a search handle, h itself is returned with status 20;
// without a search state, s is returned but the setters ignore it; without a list, s keeps its
// state with capacity 0.
GeoHandle* geoNewSearch(GeoHandle* h, int capacity) {
  if (!geocoding(h)) return h;
  set(h, 0);
  auto* s = make<GeoHandle>();
  if (!s) {
    set(h, 20);
    return h;
  }
  *s = *h;
  // The copy shares index, methods and names with h. geoFreeSearch therefore leaves them alone,
  // and searches made from one handle must not run at the same time.
  s->magic = kGeoSearchMagic;
  s->status = 0;
  s->owner = h;
  s->search = make<GeoSearchState>();
  if (!s->search) {
    set(s, 20);
    return s;
  }
  for (GeoStreetSlot& slot : s->search->slot) slot.block = -1;
  if (capacity < 0) capacity = 0;
  s->search->result.capacity = capacity;
  if (capacity > 0) {
    s->search->result.list = static_cast<GeoCandidate*>(geoAlloc(sizeof(GeoCandidate) * static_cast<std::size_t>(capacity)));
    if (!s->search->result.list) {
      s->search->result.capacity = 0;
      set(s, 20);
    }
  }
  return s;
}

GeoHandle* geoFreeSearch(GeoHandle* s) {
  if (!s || s->magic != kGeoSearchMagic) return nullptr;
  GeoHandle* owner = s->owner;
  if (GeoSearchState* st = s->search) {
    geoRelease(st->result.list);
    geoRelease(st->result.second);
    drop(st);
  }
  s->magic = 0;
  drop(s);
  return owner;
}

// A shallow copy: both handles point to the same index and search state, so only one of them may
// be freed.
GeoHandle* geoCopyHandle(GeoHandle* source, GeoHandle* destination) {
  if (!destination) return nullptr;
  *destination = *source;
  destination->owner = source;
  return source;
}

std::uint32_t geoGetOptions(GeoHandle* s) {
  if (!searching(s)) return 0;
  set(s, 0);
  return s->search->options;
}

std::uint32_t geoSetOptions(GeoHandle* s, std::uint32_t o) {
  if (!searching(s)) return 0;
  set(s, 0);
  GeoSearchState* st = s->search;
  st->options = o;
  // Rebuilding from 0 drops the street switches. Options of 0xC000 give the five exact switches
  // and interpolation; the cascade and geometric options get no switch because geoSearch reads
  // them directly.
  std::uint32_t sw = 0;
  if (!(o & (kGeoPrefixWild | kGeoPrefixIgnore))) sw |= kGeoSwPrefixExact;
  if (!(o & (kGeoSuffixWild | kGeoSuffixIgnore))) sw |= kGeoSwSuffixExact;
  if (o & kGeoPartialNames) sw |= kGeoSwPartial;
  if (!(o & (kGeoCityWild | kGeoCityIgnore))) sw |= kGeoSwCityExact;
  if (!(o & (kGeoStateWild | kGeoStateIgnore))) sw |= kGeoSwStateExact;
  if (!(o & (kGeoZipWild | kGeoZipIgnore))) sw |= kGeoSwZipExact;
  if (o & kGeoInterpolate) sw |= kGeoSwInterpolate;
  if (o & kGeoDistanceRank) sw |= kGeoSwDistance;
  if (o & kGeoAllDuplicates) sw |= kGeoSwAllDuplicates;
  if (o & kGeoTolerance) sw |= kGeoSwTolerance;
  st->switches = sw;
  return o;
}

// Reads leading digits up to the first other character, so 123A gives 123. Refused text leaves the
// earlier number in place; empty text gives 0, which geoSearch takes as no number.
void geoSetNumber(GeoHandle* s, const char* text) {
  if (!searching(s)) return;
  set(s, 0);
  s->index->internal = 0;
  if (text[0] == 0) {
    s->search->number = 0;
    return;
  }
  if (text[0] < '0' || text[0] > '9') {
    set(s, 5);
    return;
  }
  std::int32_t v = 0;
  int digits = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    // More than nine digits would not fit the 32-bit number.
    if (++digits > 9) {
      set(s, 5);
      return;
    }
    v = v * 10 + (*p - '0');
  }
  s->search->number = v;
}

void geoSetStreet(GeoHandle* s, char* text) { set_street(s, text, 0); }
void geoSetCrossStreet(GeoHandle* s, char* text) { set_street(s, text, 1); }

void geoSetCity(GeoHandle* s, char* text) {
  // The handle is tested here as well because the address of the city field is formed before
  // set_component can test it.
  if (searching(s)) set_component(s, text, kGeoSubCity, kGeoCityIgnore, kGeoCityWild, 16, &s->search->city);
}
void geoSetState(GeoHandle* s, char* text) {
  if (searching(s)) set_component(s, text, kGeoSubState, kGeoStateIgnore, kGeoStateWild, 31, &s->search->state);
}
void geoSetZip(GeoHandle* s, char* text) {
  if (searching(s)) set_component(s, text, kGeoSubZip, kGeoZipIgnore, kGeoZipWild, 17, &s->search->zip);
}

void geoSetReference(GeoHandle* s, std::int32_t x, std::int32_t y) {
  if (!searching(s)) return;
  set(s, 0);
  s->search->ref_x = x;
  s->search->ref_y = y;
}
void geoSetMaxDistance(GeoHandle* s, std::uint32_t distance) {
  if (!searching(s)) return;
  set(s, 0);
  s->search->max_distance = distance;
}
void geoSetTolerance(GeoHandle* s, std::int32_t tolerance) {
  if (!searching(s)) return;
  set(s, 0);
  s->search->tolerance = tolerance;
}

int geoSearch(GeoHandle* s) {
  if (!searching(s)) return 0;
  set(s, 0);
  GeoSearchState* st = s->search;
  GeoIndexContext* ctx = s->index;
  GeoResultList& r = st->result;
  r.count = 0;
  r.status = 0;
  r.farthest = -1;
  ctx->internal = 0;
  bool ok = false;
  if (ctx->type == 1 && ctx->fd >= 0) {
    bool street = st->present[0] != 0, cross = street && st->present[1] != 0;
    auto intersection = [&] {
      return (st->options & kGeoGeometric) ? geoGeometricSearch(ctx, st) : geoIntersectionSearch(ctx, st);
    };
    // The cascade tries address, intersection and street in that order. It moves on only after a
    // plain miss, so a full list or another error ends it. Resetting the status makes the final
    // one come from the last search that ran.
    if (st->options & kGeoCascade) {
      if (street && st->number > 0) ok = geoAddressSearch(ctx, st);
      if (!ok && (r.status == 0 || r.status == kGeoErrNoAddress) && cross) {
        r.status = 0;
        ok = intersection();
      }
      if (!ok && street &&
          (r.status == 0 || r.status == kGeoErrNoAddress || r.status == kGeoErrNoIntersection || r.status == kGeoErrNoCross)) {
        r.status = 0;
        ok = geoStreetSearch(ctx, st);
      }
    } else if (street && st->number > 0) {
      ok = geoAddressSearch(ctx, st);
    } else if (cross) {
      ok = intersection();
    } else if (street) {
      ok = geoStreetSearch(ctx, st);
    }
  }
  if (ok) {
    set(s, 0);
    return 1;
  }
  // A status of 0 means that no search ran or that one failed without a reason. A full list is
  // only a warning: its candidates stay readable although the call returns 0.
  switch (r.status) {
    case 0: set(s, 28); r.count = 0; break;
    case kGeoErrFull: set(s, -18); break;
    case kGeoErrNoStreet: set(s, 14); break;
    case kGeoErrNoAddress: set(s, 26); break;
    case kGeoErrNoIntersection: set(s, 27); break;
    case kGeoErrNoCross: set(s, 15); break;
    default: set(s, 11); break;
  }
  return 0;
}

int geoStatus(const GeoHandle* h) {
  if (!h || (h->magic != kGeoHandleMagic && h->magic != kGeoSearchMagic)) return 23;
  return h->status;
}

// Zero and warnings lie outside 1 to 43 and are printed as numbers. Longer text is cut to length -
// 1 characters, and with length 0 the buffer is not touched.
char* geoErrorText(int code, char* buffer, std::size_t length) {
  if (length == 0) return buffer;
  if (code >= 1 && code <= 43)
    std::snprintf(buffer, length, "%s", kTexts[code]);
  else
    std::snprintf(buffer, length, "geocode error: %d", code);
  buffer[length - 1] = 0;
  return buffer;
}

const char* geoVersion() { return "1.4.1"; }
