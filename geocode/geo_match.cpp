// Reading the candidates of a search back: accessors, column widths and sorting.
#include <cstdio>
#include <cstring>
#include <string>

#include "geocode/geo_api.h"
#include "geocode/geo_search.h"
#include "geocode/geo_util.h"

namespace {

// Every public function here passes this gate directly or through candidate() or widest(). The
// null test must stay first because the rest dereferences s. A handle that fails leaves its status
// as it was, since the callers return before they write it.
bool searching(const GeoHandle* s) { return s && s->magic == kGeoSearchMagic && s->search && s->index; }

// The candidate n, or nullptr with status 25 (or untouched status for a bad handle).
GeoCandidate* candidate(GeoHandle* s, int n) {
  if (!searching(s)) return nullptr;
  s->status = 0;
  GeoResultList& r = s->search->result;
  // Candidate numbers run from 0 to count - 1, so with three results n = 3 already gives status
  // 25.
  if (n < 0 || n >= r.count) {
    s->status = 25;
    return nullptr;
  }
  return &r.list[n];
}

// The result is cut to fit and zero-terminated: "12345" into 4 bytes leaves "123". With length 0
// nothing is written.
char* copy_out(const std::string& text, char* buffer, std::size_t length) {
  if (length == 0) return buffer;
  std::snprintf(buffer, length, "%s", text.c_str());
  buffer[length - 1] = 0;
  return buffer;
}

// Turns a record number of a subtable into its text. A negative code stands for no value and gives
// an empty string, as does a record that cannot be read.
std::string code_text(GeoIndexContext* ctx, int table, std::int32_t code) {
  if (code < 0) return "";
  std::uint8_t buf[512];
  int saved = ctx->internal;
  int len = geoReadRecord(ctx, table, code, buf, sizeof buf);
  if (len < 0) {
    // Puts the earlier internal code back, so that a text that cannot be shown does not replace
    // the code left by the search.
    ctx->internal = saved;
    return "";
  }
  // The key text follows the fixed part of the record. This relies on the read having left this
  // table selected, as fixed_length() comes from ctx->selected.
  std::string s(reinterpret_cast<const char*>(buf + ctx->selected.fixed_length()));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

struct Range {
  std::int32_t low, high;
};

// Picks each end on its own, with 0 meaning that the second side lacks that end. For both sides
// with 0-300 and 101-199 the low end is 101 and the high end 300, where chosen_range gives
// 101-199.
Range low_high(const GeoCandidate& c) {
  Range r{c.low1, c.high1};
  if (c.low2 != 0) {
    if (c.sides == kGeoSideBoth)
      r.low = c.low1 == 0 ? c.low2 : std::min(c.low1, c.low2);
    else if (c.sides == kGeoSideSecond)
      r.low = c.low2;
  }
  if (c.high2 != 0) {
    if (c.sides == kGeoSideBoth)
      r.high = c.high1 == 0 ? c.high2 : std::max(c.high1, c.high2);
    else if (c.sides == kGeoSideSecond)
      r.high = c.high2;
  }
  return r;
}

// The range as geoMatchRange and the interpolation choose it.
Range chosen_range(const GeoCandidate& c) {
  // Here low2 alone decides whether the second side counts; with 0 the first range is taken whole,
  // whatever sides says.
  if (c.low2 == 0) return {c.low1, c.high1};
  if (c.sides == kGeoSideBoth) {
    if (c.low1 == 0) return {c.low2, c.high2};
    return {std::min(c.low1, c.low2), std::max(c.high1, c.high2)};
  }
  if (c.sides == kGeoSideSecond) return {c.low2, c.high2};
  return {c.low1, c.high1};
}

// Builds prefix, name and suffix for street k, 0 being the street and 1 the cross street. Empty
// parts add no blank. While the slot is empty (block -1) the text in search->street stands in for
// the name.
std::string street_text(GeoHandle* s, const GeoCandidate& c, int k) {
  std::string out;
  std::string p = code_text(s->index, kGeoSubPrefix, c.prefix[k]);
  if (!p.empty()) out = p + " ";
  out += s->search->slot[k].block != -1 ? s->search->slot[k].name : s->search->street[k];
  std::string x = code_text(s->index, kGeoSubSuffix, c.suffix[k]);
  if (!x.empty()) out += " " + x;
  return out;
}

std::string num(std::int32_t v) { return std::to_string(v); }

// The width is in bytes without the terminating zero, so a buffer needs one more; an empty list
// gives 0. The callbacks use s->index unchecked, which holds because they run only after
// searching() has passed.
template <typename Fn>
int widest(GeoHandle* s, Fn text) {
  if (!searching(s)) return 0;
  s->status = 0;
  std::size_t w = 0;
  GeoResultList& r = s->search->result;
  for (int i = 0; i < r.count; ++i) w = std::max(w, text(r.list[i]).size());
  return static_cast<int>(w);
}

struct SortTable {
  GeoCandidate* list;
  GeoCandidate spare;
  int key;
  // A negative index names the spare element, which lets the sort park a candidate outside the
  // list through the same move callback.
  GeoCandidate& at(std::int32_t i) { return i < 0 ? spare : list[i]; }
};

// Prefix, suffix, city, state and zip sort by their record numbers, not by their text. Key 4 and
// any unlisted key fall to the city.
std::int64_t sort_key(const GeoCandidate& c, int key) {
  switch (key) {
    case 0: return c.number;
    case 1: return c.prefix[0];
    case 2: return c.suffix[0];
    case 5: return c.state;
    case 6: return c.zip;
    case 7: return c.distance;
    default: return c.city;
  }
}

int sort_compare(void* t, std::int32_t i, std::int32_t j) {
  auto* st = static_cast<SortTable*>(t);
  return sort_key(st->at(i), st->key) > sort_key(st->at(j), st->key) ? 1 : 0;
}

void sort_move(void* t, std::int32_t i, std::int32_t j) {
  auto* st = static_cast<SortTable*>(t);
  st->at(i) = st->at(j);
}

}  // namespace

int geoMatchCount(GeoHandle* s) {
  if (!searching(s)) return 0;
  s->status = 0;
  return s->search->result.count;
}

// The shift by one keeps 0 free for a bad handle or number: an address gives 1, an intersection 2.
int geoMatchType(GeoHandle* s, int n) {
  GeoCandidate* c = candidate(s, n);
  return c ? c->kind + 1 : 0;
}

int geoMatchSide(GeoHandle* s, int n) {
  GeoCandidate* c = candidate(s, n);
  // An intersection has no side, so it shares 0 with a bad number; the status tells them apart.
  if (!c || c->kind == 1) return 0;
  return c->sides == kGeoSideFirst ? 2 : c->sides == kGeoSideSecond ? 1 : 0;
}

char* geoMatchNumber(GeoHandle* s, int n, char* buffer, std::size_t length) {
  GeoCandidate* c = candidate(s, n);
  if (!c) return buffer;
  // An intersection yields an empty string, while a bad number leaves the buffer untouched.
  return copy_out(c->kind == 0 ? num(c->number) : "", buffer, length);
}

char* geoMatchLowNumber(GeoHandle* s, int n, char* buffer, std::size_t length) {
  GeoCandidate* c = candidate(s, n);
  if (!c) return buffer;
  return copy_out(c->kind == 0 ? num(low_high(*c).low) : "", buffer, length);
}

char* geoMatchHighNumber(GeoHandle* s, int n, char* buffer, std::size_t length) {
  GeoCandidate* c = candidate(s, n);
  if (!c) return buffer;
  return copy_out(c->kind == 0 ? num(low_high(*c).high) : "", buffer, length);
}

char* geoMatchRange(GeoHandle* s, int n, char* buffer, std::size_t length) {
  GeoCandidate* c = candidate(s, n);
  if (!c) return buffer;
  Range r = chosen_range(*c);
  return copy_out(c->kind == 0 ? num(r.low) + " " + num(r.high) : "", buffer, length);
}

char* geoMatchStreet(GeoHandle* s, int n, char* buffer, std::size_t length) {
  // Emptied before the checks, so unlike the number and city readers this one leaves an empty
  // string on failure.
  if (length > 0) buffer[0] = 0;
  GeoCandidate* c = candidate(s, n);
  if (!c) return buffer;
  return copy_out(street_text(s, *c, 0), buffer, length);
}

char* geoMatchCrossStreet(GeoHandle* s, int n, char* buffer, std::size_t length) {
  if (length > 0) buffer[0] = 0;
  GeoCandidate* c = candidate(s, n);
  if (!c) return buffer;
  return copy_out(c->kind == 1 ? street_text(s, *c, 1) : "", buffer, length);
}

char* geoMatchCity(GeoHandle* s, int n, char* buffer, std::size_t length) {
  GeoCandidate* c = candidate(s, n);
  return c ? copy_out(code_text(s->index, kGeoSubCity, c->city), buffer, length) : buffer;
}

char* geoMatchState(GeoHandle* s, int n, char* buffer, std::size_t length) {
  GeoCandidate* c = candidate(s, n);
  return c ? copy_out(code_text(s->index, kGeoSubState, c->state), buffer, length) : buffer;
}

char* geoMatchZip(GeoHandle* s, int n, char* buffer, std::size_t length) {
  GeoCandidate* c = candidate(s, n);
  return c ? copy_out(code_text(s->index, kGeoSubZip, c->zip), buffer, length) : buffer;
}

std::uint32_t geoMatchFlags(GeoHandle* s, int n) {
  GeoCandidate* c = candidate(s, n);
  if (!c) return 0;
  const GeoSearchState* st = s->search;
  std::uint32_t f = 0;
  bool in_range = true;
  // The number is compared with the ranges only under kGeoCascade; otherwise it counts as in
  // range. A search number of 0 means none was given, and bit 0x0001 stays clear.
  if (c->kind == 0 && st->number != 0 && (st->options & kGeoCascade)) {
    std::int32_t v = st->number;
    in_range = (v >= c->low1 || (c->low2 != 0 && v >= c->low2)) && (v <= c->high1 || v <= c->high2);
  }
  if (c->kind == 0 && st->number != 0 && in_range) f |= 0x0001;
  if (c->flags & kGeoMatchPrefix) f |= 0x0002;
  if (c->flags & kGeoMatchSuffix) f |= 0x0004;
  if (c->kind == 1 && (c->flags & kGeoMatchCrossPrefix)) f |= 0x0008;
  if (c->kind == 1 && (c->flags & kGeoMatchCrossSuffix)) f |= 0x0010;
  if (c->flags & kGeoMatchCity) f |= 0x0020;
  if (c->flags & kGeoMatchZip) f |= 0x0040;
  if (c->flags & kGeoMatchState) f |= 0x0080;
  // The exact-name bits come from the search's switches, so they do not differ between the streets
  // of one result list.
  if (st->switches & kGeoSwStreetExact) f |= 0x0100;
  if (c->kind == 1 && (st->switches & kGeoSwCrossExact)) f |= 0x0200;
  return f;
}

void geoMatchPosition(GeoHandle* s, int n, std::int32_t* y, std::int32_t* x) {
  GeoCandidate* c = candidate(s, n);
  if (!c) return;
  *y = c->y1;
  *x = c->x1;
  // The first end point is already stored, and it stays the answer for intersections and for
  // searches without interpolation.
  if (c->kind != 0 || !(s->search->options & kGeoInterpolate)) return;
  Range r = chosen_range(*c);
  std::int64_t width = static_cast<std::int64_t>(r.high) - r.low;
  // A range of one number would divide by zero below, so the first end point is kept.
  if (width == 0) return;
  // With range 100-200, number 150, y1 = 1000 and y2 = 3000, the offset is 50 and y becomes 1000 +
  // 2000 * 50 / 100 = 2000. The point lies between the ends only while the number lies in the
  // range.
  std::int64_t offset = static_cast<std::int64_t>(c->number) - r.low;
  // 64-bit products: the coordinate difference times the offset overflows 32 bits.
  *y = static_cast<std::int32_t>(c->y1 + (static_cast<std::int64_t>(c->y2) - c->y1) * offset / width);
  *x = static_cast<std::int32_t>(c->x1 + (static_cast<std::int64_t>(c->x2) - c->x1) * offset / width);
}

// Measures single numbers, not the pair geoMatchRange writes: 100 and 198 give 3, while "100 198"
// takes 7.
int geoNumberWidth(GeoHandle* s) {
  return widest(s, [](const GeoCandidate& c) {
    std::string w;
    for (std::int32_t v : {c.low1, c.high1, c.low2, c.high2, c.number})
      if (num(v).size() > w.size()) w = num(v);
    return w;
  });
}
int geoCityWidth(GeoHandle* s) {
  return widest(s, [&](const GeoCandidate& c) { return code_text(s->index, kGeoSubCity, c.city); });
}
int geoStateWidth(GeoHandle* s) {
  return widest(s, [&](const GeoCandidate& c) { return code_text(s->index, kGeoSubState, c.state); });
}
int geoZipWidth(GeoHandle* s) {
  return widest(s, [&](const GeoCandidate& c) { return code_text(s->index, kGeoSubZip, c.zip); });
}
int geoStreetWidth(GeoHandle* s) {
  return widest(s, [&](const GeoCandidate& c) { return street_text(s, c, 0); });
}
int geoCrossStreetWidth(GeoHandle* s) {
  return widest(s, [&](const GeoCandidate& c) { return c.kind == 1 ? street_text(s, c, 1) : std::string(); });
}

// Reorders the list in place, so a candidate number obtained before the call may name another
// candidate afterwards.
void geoSort(GeoHandle* s, int key) {
  if (!searching(s)) return;
  s->status = 0;
  // Prefix and suffix keys are accepted only for an index of type 1; otherwise status 37 is set
  // and the order stays.
  if ((key == 1 || key == 2) && s->index->type != 1) {
    s->status = 37;
    return;
  }
  GeoResultList& r = s->search->result;
  if (key == 3 || r.count < 2) return;
  SortTable t{r.list, GeoCandidate{}, key};
  // The -1 is the index that SortTable::at maps to the spare element. A heap sort does not keep
  // the earlier order of equal keys, so sorting by one key and then another does not combine them.
  geoHeapSort(sort_compare, sort_move, &t, -1, r.count);
}
