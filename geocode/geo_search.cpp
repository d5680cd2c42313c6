/*
 * Searches a street index for addresses, corners, near-meetings of two streets and points along a
 * street. Each search drives one or two cursors through batches of street records, builds a
 * cleared candidate for each place found, matches its codes against the query, scores it, and then
 * offers it to st->result. The list holds only candidates that share the highest score so far.
 * Matching has to come before scoring, because the score is a count of the match bits. A cursor
 * that ends in state 5 fails the whole search, even when candidates were already collected.
 */
#include "geocode/geo_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Coordinates and distances share this unit, so 45 degrees is 536870912 and a half circle is 2^31,
// one more than a signed 32-bit value can hold. This is why distances are returned unsigned.
constexpr double kUnitsPerRadian = 1073741824.0 / (M_PI / 2);  // 2^30 units to a quarter circle
// With more touching ranges than this, corner_numbers gives up and leaves the candidate's numbers
// unset.
constexpr int kCornerRangeLimit = 10;
constexpr std::int32_t kDuplicateSpan = 4000;

int score_of(std::uint16_t flags) {
  const std::uint16_t bits = kGeoMatchPrefix | kGeoMatchSuffix | kGeoMatchCrossPrefix | kGeoMatchCrossSuffix |
                             kGeoMatchCity | kGeoMatchZip | kGeoMatchState;
  // Bits are counted without weights, so any set bit under the mask helps the ranking as much as
  // another, and bits outside it have no effect.
  return __builtin_popcount(static_cast<unsigned>(flags & bits));
}

// A component becomes mandatory only when its exact switch is on and the query supplies a code. A
// negative query code means not given: with the city switch set and st->city at -1, city adds
// nothing to the mask. Cross-street bits are asked for only when a second street takes part.
std::uint16_t required_mask(const GeoSearchState* st, bool intersection) {
  std::uint16_t m = 0;
  const std::uint32_t sw = st->switches;
  if ((sw & kGeoSwPrefixExact) && st->prefix[0] >= 0) m |= kGeoMatchPrefix;
  if ((sw & kGeoSwSuffixExact) && st->suffix[0] >= 0) m |= kGeoMatchSuffix;
  if (intersection) {
    if ((sw & kGeoSwPrefixExact) && st->prefix[1] >= 0) m |= kGeoMatchCrossPrefix;
    if ((sw & kGeoSwSuffixExact) && st->suffix[1] >= 0) m |= kGeoMatchCrossSuffix;
  }
  if ((sw & kGeoSwCityExact) && st->city >= 0) m |= kGeoMatchCity;
  if ((sw & kGeoSwZipExact) && st->zip >= 0) m |= kGeoMatchZip;
  if ((sw & kGeoSwStateExact) && st->state >= 0) m |= kGeoMatchState;
  return m;
}

GeoCandidate cleared() {
  GeoCandidate c{};
  // -1 means that no code has been looked at yet. match_segment later writes 0 where the record
  // has none, so the two cases stay distinct.
  c.prefix[0] = c.prefix[1] = c.suffix[0] = c.suffix[1] = -1;
  c.city = c.zip = c.state = -1;
  c.sides = kGeoSideBoth;
  return c;
}

// Keeps the best: a higher score replaces the list, an equal one joins it while there is room.
void keep_best(GeoResultList& r, const GeoCandidate& c, std::uint16_t required) {
  // A candidate lacking a required bit leaves both the list and the status untouched.
  if ((c.flags & required) != required) return;
  if (r.capacity == 0) {
    r.status = kGeoErrFull;
    return;
  }
  // Starting the list anew also clears kGeoErrFull, since the overflow concerned candidates of a
  // lower score that are now gone.
  if (r.count == 0 || c.score > r.list[0].score) {
    r.list[0] = c;
    r.count = 1;
    r.status = 0;
    return;
  }
  if (c.score < r.list[0].score) return;
  // On overflow the earlier candidates stay and the new one is dropped. The status remains
  // kGeoErrFull until a higher score restarts the list.
  if (r.count < r.capacity)
    r.list[r.count++] = c;
  else
    r.status = kGeoErrFull;
}

// Sides on which a component matched so far, while one candidate is built.
struct SideMatch {
  // Carried from one match_segment call to the next for the same candidate, so that sides matched
  // on an earlier segment are added to those of a later one. A new candidate needs a fresh object.
  std::uint16_t city = 0, zip = 0;
};

// Codes above 32767 are stored as 32767 instead of wrapping to a negative number, which would read
// as unset. Matching uses the full value beforehand, so a code of 40000 does not match a query of
// 32767.
void store16(std::int16_t* code, std::int32_t v) { *code = static_cast<std::int16_t>(v > 0x7FFF ? 0x7FFF : v); }

// Matches the codes of segment s of the record against the query for slot k (0 street, 1 cross
// street), on the sides the candidate covers.
void match_segment(const GeoSearchState* st, GeoCandidate& c, SideMatch& m, const GeoSegmentRecord& rec,
                   std::int32_t s, int k) {
  const std::uint16_t pbit = k == 0 ? kGeoMatchPrefix : kGeoMatchCrossPrefix;
  const std::uint16_t sbit = k == 0 ? kGeoMatchSuffix : kGeoMatchCrossSuffix;
  std::int32_t v = 0;
  // Once matched, a code is left alone by later segments. Until then each readable code overwrites
  // the previous one, so an unmatched candidate shows the code of the segment visited last.
  if (!(c.flags & pbit) && geoRecordCode(rec, s, kGeoFieldPrefix, &v)) {
    if (v == st->prefix[k]) c.flags |= pbit;
    store16(&c.prefix[k], v);
  }
  if (!(c.flags & sbit) && geoRecordCode(rec, s, kGeoFieldSuffix, &v)) {
    if (v == st->suffix[k]) c.flags |= sbit;
    store16(&c.suffix[k], v);
  }
  const std::uint16_t all = kGeoMatchCity | kGeoMatchZip | kGeoMatchState;
  // With city, ZIP and state all matched nothing is left to learn, and c.sides keeps its present
  // value.
  if ((c.flags & all) == all) return;
  struct Comp {
    int field;
    std::uint16_t bit;
    std::int16_t* code;
    std::int16_t want;
  } comps[] = {{kGeoFieldCity, kGeoMatchCity, &c.city, st->city},
               {kGeoFieldZip, kGeoMatchZip, &c.zip, st->zip},
               {kGeoFieldState, kGeoMatchState, &c.state, st->state}};
  // a holds the codes of the first side and b those of the second. A failed read becomes 0, which
  // the code below treats as no code.
  std::int32_t a[3] = {}, b[3] = {};
  for (int i = 0; i < 3; ++i)
    if (!geoRecordCodes(rec, s, comps[i].field, &a[i], &b[i])) a[i] = b[i] = 0;
  // A candidate tied to one side must not gain a match from across the street, so just that side's
  // codes are compared.
  if (c.sides == kGeoSideFirst || c.sides == kGeoSideSecond) {
    bool first = c.sides == kGeoSideFirst;
    for (int i = 0; i < 3; ++i) {
      Comp& p = comps[i];
      if (c.flags & p.bit) continue;
      std::int32_t code = first ? a[i] : b[i];
      if (code == p.want) {
        c.flags |= p.bit;
        store16(p.code, code);
      } else if (code == 0) {
        // A missing code replaces only the -1 marker; a real code from an earlier segment is kept.
        if (*p.code < 0) *p.code = 0;
      } else {
        store16(p.code, code);
      }
    }
    return;
  }
  // Both sides. The state: the matching side's code, else the first side's when there is one.
  if (!(c.flags & kGeoMatchState)) {
    // The state counts as matched from either side and, unlike city and ZIP, does not narrow
    // c.sides.
    if (a[2] == st->state) {
      c.flags |= kGeoMatchState;
      store16(&c.state, a[2]);
    } else if (b[2] == st->state) {
      c.flags |= kGeoMatchState;
      store16(&c.state, b[2]);
    } else if (a[2] != 0 || b[2] != 0 || c.state == -1) {
      store16(&c.state, a[2] != 0 ? a[2] : b[2]);
    }
  }
  // City and ZIP: the sides on which each matches.
  std::uint16_t mask[2];
  for (int i = 0; i < 2; ++i) {
    std::uint16_t& sides = i == 0 ? m.city : m.zip;
    std::uint16_t now = 0;
    if (a[i] == comps[i].want) now |= kGeoSideFirst;
    if (b[i] == comps[i].want) now |= kGeoSideSecond;
    // Sides already found for a matched component are kept. If the city matched on the first side
    // earlier and matches on the second here, the mask now covers both.
    if (c.flags & comps[i].bit) now |= sides;
    mask[i] = now;
  }
  for (int i = 0; i < 2; ++i) {
    Comp& p = comps[i];
    // An unmatched component takes its code from the side where the other one matched, so the pair
    // describes one side of the street. If the ZIP matched only on the second side, the city shown
    // is b's, not a's.
    std::uint16_t other = mask[1 - i];
    if (mask[i]) {
      c.flags |= p.bit;
      *p.code = p.want;
    } else if (other == kGeoSideFirst) {
      if (a[i] != 0) store16(p.code, a[i]);
    } else if (a[i] != 0 && other != kGeoSideSecond) {
      store16(p.code, a[i]);
    } else if (b[i] != 0) {
      store16(p.code, b[i]);
    } else if (*p.code < 0) {
      *p.code = 0;
    }
  }
  m.city = mask[0];
  m.zip = mask[1];
  // A component that matched on neither side places no limit on the result.
  std::uint16_t mc = mask[0] ? mask[0] : kGeoSideBoth, mz = mask[1] ? mask[1] : kGeoSideBoth;
  // City on both sides and ZIP on the first gives the first side. City on the first only and ZIP
  // on the second only have no side in common, so the candidate falls back to both.
  std::uint16_t sides = mc & mz;
  c.sides = sides ? sides : kGeoSideBoth;
}

bool point_at(const GeoSegmentRecord& rec, std::int32_t p, std::int32_t* x, std::int32_t* y) {
  return geoRecordPoints(rec, p, 1, 0, x) == 1 && geoRecordPoints(rec, p, 1, 1, y) == 1;
}

bool partial_mode(const GeoSearchState* st) { return (st->options & kGeoPartialNames) != 0; }

// Ends a search: a failed cursor gives its code; candidates with status 0 succeed.
bool finish(GeoResultList& r, const GeoStreetCursor& c, int none) {
  // Checked before the count, because a list gathered up to a cursor failure may be incomplete.
  if (c.state == 5) {
    r.status = c.status;
    return false;
  }
  // A list that overflowed still returns false, though its candidates remain there for the caller
  // to read.
  if (r.count > 0) return r.status == 0;
  // A status set during the search, such as kGeoErrFull for a list without capacity, takes
  // precedence over the general code in none.
  if (r.status == 0) r.status = none;
  return false;
}

// Bits 1 and 4 of the mode stand for even numbers, 2 and 8 for odd. When both or neither parity is
// present, v is returned as it is. Low ends are moved up and high ends down so that the result
// stays within the range: on an even side 101 becomes 102 as a low and 199 becomes 198 as a high.
std::int32_t to_parity(std::int32_t v, std::uint8_t side_mode, bool up) {
  bool even = side_mode & 5, odd = side_mode & 10;
  if (even == odd) return v;
  bool v_even = v % 2 == 0;
  if (v_even == even) return v;
  return up ? v + 1 : v - 1;
}

// The numbers of the corner at point p from the ranges that start or end there.
void corner_numbers(GeoIndexContext* ctx, const GeoSegmentRecord& rec, std::int32_t p, GeoCandidate& c) {
  GeoRangeList ranges;
  geoRangesTouching(rec, p, p, &ranges);
  // The overflow is noted in ctx->internal, not in the result status, so the corner itself is
  // still returned, just without numbers.
  if (ranges.count > kCornerRangeLimit) {
    ctx->internal = kGeoErrFull;
    return;
  }
  for (int i = 0; i < ranges.stored(); ++i) {
    const GeoRange& r = ranges.range[i];
    for (int side = 0; side < 2; ++side) {
      // The low two bits of the mode belong to the first side and the next two to the second. Zero
      // means the range has no numbers on that side.
      std::uint8_t mode = static_cast<std::uint8_t>(side == 0 ? r.mode & 3 : r.mode & 12);
      if (!mode) continue;
      std::int32_t& low = side == 0 ? c.low1 : c.low2;
      std::int32_t& high = side == 0 ? c.high1 : c.high2;
      // A range starting at the corner supplies the low and one ending there the high, so low may
      // exceed high. With even ranges 2-98 ending at p and 100-198 starting at p, the result is
      // low 100 and high 98. Where several ranges qualify, the smallest low and largest high win,
      // with a low of 0 meaning unset.
      if (r.start == p) {
        std::int32_t v = to_parity(r.low, mode, true);
        if (low == 0 || low > v) low = v;
      }
      if (r.end == p) {
        std::int32_t v = to_parity(r.high, mode, false);
        if (high < v) high = v;
      }
    }
  }
}

// The record and point indexes refer to the batch the cursor holds now and lose their meaning once
// it loads the next. Both are kept in 16 bits, so neither may exceed 32767.
struct PointEntry {
  std::int32_t x, y;
  std::int16_t record, point;
};

// Up to 100 points of the batch, record by record, from the resume place on.
struct PointList {
  PointEntry e[kGeoArrayCapacity];
  int count = 0;
  // Together with point, this marks where the next fill resumes, which may be in the middle of a
  // record.
  int record = 0;
  std::int32_t point = 0;
  bool done = false;
};

// Call repeatedly until it returns false; a batch with more points than fit comes out as several
// lists, each sorted on its own. Equal points that fall into different lists are still paired,
// because the caller compares each list of one street with the lists of the other.
bool fill_points(GeoStreetCursor& c, PointList& l) {
  l.count = 0;
  if (l.done) return false;
  while (l.count < kGeoArrayCapacity) {
    // Failing to reach a record marks the end of the batch. Points gathered before that are still
    // returned, and the next call reports the end.
    if (!geoCursorGoTo(&c, l.record)) {
      l.done = true;
      break;
    }
    const GeoSegmentRecord& rec = c.rec;
    std::int32_t points = rec.points();
    int want = std::min<std::int32_t>(kGeoArrayCapacity - l.count, points - l.point);
    if (want > 0) {
      std::int32_t xs[kGeoArrayCapacity], ys[kGeoArrayCapacity];
      int nx = geoRecordPoints(rec, l.point, want, 0, xs);
      int ny = geoRecordPoints(rec, l.point, want, 1, ys);
      int n = std::min(nx, ny);
      for (int i = 0; i < n; ++i)
        l.e[l.count++] = PointEntry{xs[i], ys[i], static_cast<std::int16_t>(l.record), static_cast<std::int16_t>(l.point + i)};
      // With 250 points, 100 already read and only 30 of the next 100 readable, want becomes 150,
      // so the position reaches 250 and the loop moves on to the next record.
      if (n < want) want = points - l.point;  // an unreadable stream ends the record
    }
    l.point += std::max(want, 0);
    if (l.point >= points) {
      ++l.record;
      l.point = 0;
    }
  }
  // The merge in geoIntersectionSearch depends on this order, x first and then y.
  std::sort(l.e, l.e + l.count, [](const PointEntry& a, const PointEntry& b) {
    return a.x != b.x ? a.x < b.x : a.y < b.y;
  });
  return l.count > 0;
}

// Matches the segments next to point p of the cursor's record k for slot s.
void match_point(const GeoSearchState* st, GeoCandidate& c, SideMatch& m, GeoStreetCursor& cur, int k,
                 std::int32_t p, int slot) {
  // Segment s joins points s and s + 1. An inner point therefore touches two segments and an end
  // point one: in a record of 5 points, point 4 uses only segment 3. A single-point record matches
  // nothing.
  if (!geoCursorGoTo(&cur, k)) return;
  std::int32_t points = cur.rec.points();
  if (p > 0) match_segment(st, c, m, cur.rec, p - 1, slot);
  if (p < points - 1) match_segment(st, c, m, cur.rec, p, slot);
}

// Streets are compared by their place in the index, not by name, so two spellings that lead to the
// same entry count as one street.
bool same_street(const GeoSearchState* st) {
  return st->slot[0].block == st->slot[1].block && st->slot[0].offset == st->slot[1].offset;
}

// Compacts the list in place; kept never passes i, so no unread entry is overwritten.
void deduplicate(GeoSearchState* st) {
  GeoResultList& r = st->result;
  bool same = same_street(st);
  int kept = 0;
  for (int i = 0; i < r.count; ++i) {
    GeoCandidate c = r.list[i];
    // When both slots hold one street, a point where the prefixes and suffixes also agree is the
    // street meeting itself, not a corner.
    if (same && c.prefix[1] == c.prefix[0] && c.suffix[1] == c.suffix[0]) continue;
    int dup = -1;
    for (int k = 0; k < kept && dup < 0; ++k) {
      const GeoCandidate& q = r.list[k];
      bool codes = q.prefix[0] == c.prefix[0] && q.prefix[1] == c.prefix[1] && q.suffix[0] == c.suffix[0] &&
                   q.suffix[1] == c.suffix[1];
      // One street in both slots yields each corner twice with the roles exchanged, for example
      // prefixes 1 and 3, then 3 and 1. City, state and ZIP must agree as well before the two are
      // treated as one.
      bool swapped = same && q.prefix[0] == c.prefix[1] && q.prefix[1] == c.prefix[0] && q.suffix[0] == c.suffix[1] &&
                     q.suffix[1] == c.suffix[0] && q.city == c.city && q.state == c.state && q.zip == c.zip;
      // Widened to 64 bits because the difference of two coordinates can overflow 32.
      std::int64_t dx = static_cast<std::int64_t>(q.x1) - c.x1, dy = static_cast<std::int64_t>(q.y1) - c.y1;
      if ((codes || swapped) && std::llabs(dx) < kDuplicateSpan && std::llabs(dy) < kDuplicateSpan) dup = k;
    }
    if (dup >= 0) {
      // The nearer candidate survives, and at equal distance the later one replaces the earlier.
      if (r.list[dup].distance >= c.distance) r.list[dup] = c;
      continue;
    }
    r.list[kept++] = c;
  }
  r.count = kept;
}

bool end_intersection(GeoSearchState* st, const GeoStreetCursor& a, const GeoStreetCursor& b) {
  GeoResultList& r = st->result;
  if (a.state == 5) {
    r.status = a.status;
    return false;
  }
  if (b.state == 5) {
    // A missing second street gets its own code, so the caller can tell which of the two names was
    // not found.
    r.status = b.status == kGeoErrNoStreet ? kGeoErrNoCross : b.status;
    return false;
  }
  if (r.count > 0 && r.status == 0) {
    deduplicate(st);
    // Deduplication can empty the list when every candidate was the street meeting itself, which
    // then counts as no intersection.
    if (r.count > 0) return true;
    r.status = kGeoErrNoIntersection;
    return false;
  }
  if (r.count == 0 && r.status == 0) r.status = kGeoErrNoIntersection;
  return false;
}

}  // namespace

std::uint32_t geoGreatCircle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  // Identical points must give exactly 0. Near 1 the arccosine resolves only steps of about ten
  // units, so rounding could otherwise produce a small false distance.
  if (x1 == x2 && y1 == y2) return 0;
  double ax = x1 / kUnitsPerRadian, ay = y1 / kUnitsPerRadian;
  double bx = x2 / kUnitsPerRadian, by = y2 / kUnitsPerRadian;
  double cd = std::cos(bx - ax);
  // This is the spherical law of cosines with its products turned into sums: the result equals
  // sin(ay)sin(by) + cos(ay)cos(by)cd.
  double arg = ((cd - 1) * std::cos(ay + by) + (cd + 1) * std::cos(ay - by)) * 0.5;
  // Rounding can carry the argument just outside the arccosine's domain.
  arg = std::clamp(arg, -1.0, 1.0);
  double d = std::acos(arg) * kUnitsPerRadian + 0.5;
  return d >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(d);
}

std::uint32_t geoSegmentDistance(std::int32_t px, std::int32_t py, std::int32_t x1, std::int32_t y1,
                                 std::int32_t x2, std::int32_t y2, std::int32_t* position, std::uint16_t* side) {
  // Treats the surroundings of the point as flat and shrinks x by the cosine of its latitude, so
  // that both axes measure the same length. This suits short segments near the point.
  double k = std::cos(py / kUnitsPerRadian);
  double dx = k * (static_cast<double>(x2) - x1), dy = static_cast<double>(y2) - y1;
  double qx = k * (static_cast<double>(px) - x1), qy = static_cast<double>(py) - y1;
  double l = dx * dx + dy * dy;
  // The sign tells the side, positive being the first, and the size divided by the segment length
  // is the distance from the line. With a cosine near 1, segment (0,0)-(1000,0) and point
  // (250,300) give 300000, hence the first side, distance 300 and position 2^28, a quarter of the
  // way.
  double cross = dx * qy - dy * qx;
  // A segment of zero length gets t = 0, which leads to the distance from its first point and
  // avoids dividing by zero further down.
  double t = l > 0 ? (dx * qx + dy * qy) / l : 0;
  *side = cross < 0 ? kGeoSideSecond : cross > 0 ? kGeoSideFirst : kGeoSideBoth;
  if (t <= 0) {
    *position = 0;
    return geoGreatCircle(px, py, x1, y1);
  }
  if (t >= 1) {
    *position = 1 << 30;
    return geoGreatCircle(px, py, x2, y2);
  }
  *position = static_cast<std::int32_t>(t * (1 << 30));
  double d = std::sqrt(cross * cross / l) + 0.5;
  return d >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(d);
}

std::int32_t geoInterpolate(std::int32_t low, std::int32_t high, std::int32_t position) {
  // position runs from 0 to 2^30. For 100 to 198, halfway gives 100 + 98.5 * 0.5 = 149.25, so 149.
  // The added half lets the high number cover a short stretch before the end; without it only the
  // very last position would give 198. Parity is not considered here.
  double v = low + ((static_cast<double>(high) - low) + 0.5) * position / 1073741824.0;
  return static_cast<std::int32_t>(std::trunc(v));
}

bool geoAddressSearch(GeoIndexContext* ctx, GeoSearchState* st) {
  GeoResultList& r = st->result;
  GeoStreetCursor cur;
  geoCursorInit(&cur, ctx, &st->slot[0], st->street[0], ctx->work, &ctx->halves[1]);
  const std::int32_t n = st->number;
  // A tolerance of 0 also switches off the clamping of the number further down.
  const std::int32_t t = (st->switches & kGeoSwTolerance) ? st->tolerance : 0;
  const std::uint16_t required = required_mask(st, false);
  GeoRangeList ranges;
  while (geoCursorNextBatch(&cur, partial_mode(st))) {
    while (geoCursorNextRecord(&cur)) {
      const GeoSegmentRecord& rec = cur.rec;
      geoRangesHolding(rec, n, t, &ranges);
      if (ranges.count > kGeoArrayCapacity) ranges.count = kGeoArrayCapacity;
      geoMergeRanges(&ranges);
      GeoCandidate c = cleared();
      for (int i = 0; i < ranges.count; ++i) {
        const GeoRange& g = ranges.range[i];
        c.sides = g.sides;
        // The candidate is shared by all ranges of the record, so old match bits must go;
        // match_segment would otherwise skip those components for this range.
        c.flags = 0;
        c.flags2 = 0;
        c.kind = 0;
        c.number = n;
        // With a tolerance the number found is the nearest one in the range: asking for 205 with
        // tolerance 10 against 100-198 reports 198.
        if (t != 0 && n > g.high) c.number = g.high;
        if (t != 0 && n < g.low) c.number = g.low;
        c.low1 = g.low;
        c.high1 = g.high;
        point_at(rec, g.start, &c.x1, &c.y1);
        point_at(rec, g.end, &c.x2, &c.y2);
        SideMatch m;
        // A range may run against the record's point order, while segments are numbered along it.
        std::int32_t lo = std::min(g.start, g.end), hi = std::max(g.start, g.end);
        if (hi > lo) {
          match_segment(st, c, m, rec, lo, 0);
          // The order matters because a later unmatched code overwrites an earlier one. A range
          // over points 3 to 7 visits segments 3, 6, 5 and 4.
          for (std::int32_t s = hi - 1; s > lo; --s) match_segment(st, c, m, rec, s, 0);
        }
        // The candidate's first point is the start of the range, so on a range that runs backwards
        // the sides change places. This must follow the matching, which reads the record's codes
        // by the record's own sides.
        if (g.start > g.end && (c.sides == kGeoSideFirst || c.sides == kGeoSideSecond))
          c.sides = c.sides == kGeoSideFirst ? kGeoSideSecond : kGeoSideFirst;
        c.score = score_of(c.flags);
        keep_best(r, c, required);
      }
    }
  }
  if (cur.state == 5) {
    r.status = cur.status;
    return false;
  }
  if (r.count > 0) return r.status == 0;
  r.status = kGeoErrNoAddress;
  return false;
}

bool geoIntersectionSearch(GeoIndexContext* ctx, GeoSearchState* st) {
  GeoResultList& r = st->result;
  GeoStreetCursor a, b;
  geoCursorInit(&a, ctx, &st->slot[0], st->street[0], ctx->work, &ctx->pair);
  // The two cursors split ctx->work, so loading batches of the second street does not overwrite
  // the batch of the first that la refers to.
  geoCursorInit(&b, ctx, &st->slot[1], st->street[1], ctx->work + kGeoHalfBuffer, &ctx->pair);
  const std::uint16_t required = required_mask(st, true);
  const bool partial = partial_mode(st);
  const bool same = same_street(st);
  int batch_a = 0;
  while (geoCursorNextBatch(&a, partial)) {
    ++batch_a;
    PointList la;
    while (fill_points(a, la)) {
      int batch_b = 0;
      // Runs through the whole second street for each list of the first, which relies on
      // geoCursorNextBatch starting over after it has returned false.
      while (geoCursorNextBatch(&b, partial)) {
        ++batch_b;
        PointList lb;
        while (fill_points(b, lb)) {
          int i = 0, j = 0;
          while (i < la.count && j < lb.count) {
            const PointEntry& p = la.e[i];
            const PointEntry& q = lb.e[j];
            if (p.x != q.x || p.y != q.y) {
              if (p.x < q.x || (p.x == q.x && p.y < q.y))
                ++i;
              else
                ++j;
              continue;
            }
            // Several records can share a point, so the full runs of equal points are paired: two
            // entries on one street and three on the other make six candidates.
            int i2 = i, j2 = j;
            while (i2 < la.count && la.e[i2].x == p.x && la.e[i2].y == p.y) ++i2;
            while (j2 < lb.count && lb.e[j2].x == p.x && lb.e[j2].y == p.y) ++j2;
            for (int u = i; u < i2; ++u)
              for (int v = j; v < j2; ++v) {
                const PointEntry& e = la.e[u];
                const PointEntry& f = lb.e[v];
                // A street read against itself meets itself everywhere.
                if (same && batch_a == batch_b && e.record == f.record) continue;
                GeoCandidate c = cleared();
                c.kind = 1;
                c.x1 = c.x2 = e.x;
                c.y1 = c.y2 = e.y;
                SideMatch m;
                match_point(st, c, m, a, e.record, e.point, 0);
                // House numbers at the corner come from the first street only.
                if (geoCursorGoTo(&a, e.record)) corner_numbers(ctx, a.rec, e.point, c);
                SideMatch m2;
                match_point(st, c, m2, b, f.record, f.point, 1);
                // A corner belongs to no single side, so any narrowing done while matching is
                // discarded.
                c.sides = kGeoSideBoth;
                c.score = score_of(c.flags);
                keep_best(r, c, required);
              }
            i = i2;
            j = j2;
          }
        }
      }
      // A failed second cursor ends the outer loops as well, and end_intersection reports its
      // status.
      if (b.state == 5) break;
    }
    if (b.state == 5) break;
  }
  return end_intersection(st, a, b);
}

// Compares every record of one street with every record of the other, measuring from the points of
// the second street to the segments of the first. Candidates must lie within st->max_distance, and
// their x and y are those of the second street's point.
bool geoGeometricSearch(GeoIndexContext* ctx, GeoSearchState* st) {
  GeoResultList& r = st->result;
  GeoStreetCursor a, b;
  geoCursorInit(&a, ctx, &st->slot[0], st->street[0], ctx->work, &ctx->pair);
  geoCursorInit(&b, ctx, &st->slot[1], st->street[1], ctx->work + kGeoHalfBuffer, &ctx->pair);
  const std::uint16_t required = required_mask(st, true);
  const bool partial = partial_mode(st);
  const bool same = same_street(st);
  const std::uint32_t dmax = st->max_distance;
  // Candidates reach the list with their required bits already tested.
  auto add = [&](const GeoCandidate& c) { keep_best(r, c, 0); };

  std::int32_t ax[kGeoArrayCapacity], ay[kGeoArrayCapacity], bx[kGeoArrayCapacity], by[kGeoArrayCapacity];
  int batch_a = 0;
  while (geoCursorNextBatch(&a, partial)) {
    ++batch_a;
    for (int ra = 0; ra < a.loaded; ++ra) {
      int batch_b = 0;
      while (geoCursorNextBatch(&b, partial)) {
        ++batch_b;
        for (int rb = 0; rb < b.loaded; ++rb) {
          if (same && batch_a == batch_b && ra == rb) continue;
          GeoCandidate best{};
          best.score = -1;
          bool have_best = false;
          if (!geoCursorGoTo(&a, ra)) continue;
          const std::int32_t pa = a.rec.points();
          // Windows overlap by one point so that each segment lies whole within one of them. With
          // a capacity of 100 they start at points 0, 99 and 198.
          for (std::int32_t wa = 0; wa < pa; wa += kGeoArrayCapacity - 1) {
            if (!geoCursorGoTo(&a, ra)) break;
            int na = std::min(geoRecordPoints(a.rec, wa, kGeoArrayCapacity, 0, ax), geoRecordPoints(a.rec, wa, kGeoArrayCapacity, 1, ay));
            if (na <= 0) break;
            if (!geoCursorGoTo(&b, rb)) break;
            const std::int32_t pb = b.rec.points();
            for (std::int32_t wb = 0; wb < pb; wb += kGeoArrayCapacity - 1) {
              if (!geoCursorGoTo(&b, rb)) break;
              int nb = std::min(geoRecordPoints(b.rec, wb, kGeoArrayCapacity, 0, bx), geoRecordPoints(b.rec, wb, kGeoArrayCapacity, 1, by));
              if (nb <= 0) break;
              for (int i = 0; i < na; ++i) {
                std::int32_t gi = wa + i;
                bool last_point = gi == pa - 1;
                if (!last_point && i == na - 1) continue;  // the next window starts with this point
                std::int32_t x1 = ax[i], y1 = ay[i];
                // The record's last point is handled as a segment of no length, measured by
                // geoGreatCircle.
                std::int32_t x2 = last_point ? x1 : ax[i + 1], y2 = last_point ? y1 : ay[i + 1];
                // The box around the segment, in raw coordinate units, discards points before the
                // costlier distance is computed. It is held in 64 bits because adding the distance
                // could overflow 32.
                std::int64_t minx = std::min(x1, x2) - static_cast<std::int64_t>(dmax), maxx = std::max(x1, x2) + static_cast<std::int64_t>(dmax);
                std::int64_t miny = std::min(y1, y2) - static_cast<std::int64_t>(dmax), maxy = std::max(y1, y2) + static_cast<std::int64_t>(dmax);
                for (int k = 0; k < nb; ++k) {
                  std::int32_t kx = bx[k], ky = by[k];
                  if (kx < minx || kx > maxx || ky < miny || ky > maxy) continue;
                  bool at_i = kx == x1 && ky == y1, at_next = !last_point && kx == x2 && ky == y2;
                  std::uint32_t d = 0;
                  if (!at_i && !at_next) {
                    std::int32_t pos;
                    std::uint16_t side;
                    d = last_point ? geoGreatCircle(kx, ky, x1, y1) : geoSegmentDistance(kx, ky, x1, y1, x2, y2, &pos, &side);
                  }
                  // A shared point at a segment's end is counted once, with the segment after it.
                  if (at_next && gi + 1 != pa - 1) continue;
                  if (d > dmax) continue;
                  GeoCandidate c = cleared();
                  c.kind = 1;
                  c.distance = d;
                  c.x1 = c.x2 = kx;
                  c.y1 = c.y2 = ky;
                  SideMatch m, m2;
                  if (geoCursorGoTo(&a, ra)) {
                    // No segment begins at the last point, so the one before it supplies the
                    // codes.
                    match_segment(st, c, m, a.rec, last_point ? gi - 1 : gi, 0);
                  }
                  std::int32_t gk = wb + k;
                  match_point(st, c, m2, b, rb, gk, 1);
                  c.sides = kGeoSideBoth;
                  c.score = score_of(c.flags);
                  // Tested before the comparison with best, since a candidate without the required
                  // bits must not displace one that has them.
                  if ((c.flags & required) != required) continue;
                  // Score outranks distance: a farther point with more matches beats a nearer one
                  // with fewer. On a full tie the later point wins.
                  if (!have_best || c.score > best.score || (c.score == best.score && c.distance <= best.distance)) {
                    best = c;
                    have_best = true;
                    // Meetings at a shared point are listed at once, so two records that cross
                    // twice with equal scores can keep both places.
                    if (at_i || at_next) add(c);
                  }
                }
              }
            }
          }
          if (have_best && best.distance != 0) add(best);
        }
      }
      if (b.state == 5) break;
    }
    if (b.state == 5) break;
  }
  return end_intersection(st, a, b);
}

namespace {

// Half-widths, in coordinate units, of the box around the reference point; each is about twice the
// one before. geoStreetSearch tries them in turn when interpolating.
constexpr std::uint32_t kWidening[6] = {43197, 86394, 172788, 345576, 691152, 1382305};

std::uint8_t side_mode(std::uint8_t mode, int side) { return static_cast<std::uint8_t>(side == 0 ? mode & 3 : mode & 12); }

void merge_low(std::int32_t& low, std::int32_t v, std::uint8_t mode) {
  v = to_parity(v, mode, true);
  // 0 marks an unset low, so the first value is taken whatever its size. On an even side 101 gives
  // 102, and a following 51 lowers that to 52.
  if (low == 0 || low > v) low = v;
}
void merge_high(std::int32_t& high, std::int32_t v, std::uint8_t mode) {
  v = to_parity(v, mode, false);
  if (high < v) high = v;
}

// Takes ranges containing segment s from the ranges touching [a, b]; the last range taken, or
// false when none was.
bool take_ranges(GeoIndexContext* ctx, const GeoSegmentRecord& rec, std::int32_t s, std::int32_t a, std::int32_t b,
                 GeoCandidate& c, GeoRange* last) {
  GeoRangeList l;
  geoRangesTouching(rec, a, b, &l);
  if (l.count > kGeoArrayCapacity) {
    // The caller tells this overflow from an ordinary absence of ranges by looking at
    // ctx->internal.
    ctx->internal = kGeoErrFull;
    return false;
  }
  // No span can reach the number of points, so the first containing range passes. After that a
  // longer range is skipped, while an equal or shorter one is merged in: spans 10, 4 and 6 take
  // the first two, and the range of span 4 is returned in last.
  std::int32_t smallest = rec.points();
  bool taken = false;
  for (int i = 0; i < l.count; ++i) {
    const GeoRange& r = l.range[i];
    // The upper end is excluded, because a segment is named by its lower point. A range from 8
    // back to 5 contains segments 5, 6 and 7, and one of zero length contains none.
    bool contains = r.start <= r.end ? (r.start <= s && s < r.end) : (r.end <= s && s < r.start);
    std::int32_t span = std::abs(r.end - r.start);
    if (!contains || span > smallest) continue;
    smallest = span;
    for (int side = 0; side < 2; ++side) {
      std::uint16_t flag = side == 0 ? kGeoSideFirst : kGeoSideSecond;
      std::uint8_t m = side_mode(r.mode, side);
      if (!(c.sides & flag) || !m) continue;
      merge_low(side == 0 ? c.low1 : c.low2, r.low, m);
      merge_high(side == 0 ? c.high1 : c.high2, r.high, m);
    }
    c.parity = static_cast<std::uint8_t>(c.parity | r.mode);
    c.kind = 0;
    *last = r;
    taken = true;
  }
  return taken;
}

// The address number of segment s nearest the reference point.
void nearest_number(GeoIndexContext* ctx, const GeoSearchState* st, const GeoSegmentRecord& rec, std::int32_t s,
                    GeoCandidate& c) {
  const std::int32_t last_point = rec.points() - 1;
  if (s + 1 > last_point) return;
  // Work is done on a copy, so a search without a usable range leaves the caller's candidate as it
  // was.
  GeoCandidate work = c;
  GeoRange r;
  bool taken = take_ranges(ctx, rec, s, s, s + 1, work, &r);
  if (!taken && ctx->internal != kGeoErrFull) {
    // A long range can contain s without touching either of its points, so a second try looks over
    // 50 points around it: 75 to 125 for s = 100, and 0 to 50 for s = 10. After an overflow this
    // wider try is skipped, as it could only find more ranges.
    std::int32_t a = std::max(s - 25, 0);
    taken = take_ranges(ctx, rec, s, a, std::min(a + 50, last_point + 1), work, &r);
  }
  if (!taken) return;
  c = work;
  std::int32_t lo = std::min(r.start, r.end), hi = std::max(r.start, r.end);
  point_at(rec, lo, &c.x1, &c.y1);
  point_at(rec, hi, &c.x2, &c.y2);
  // Numbers, side and parity bits have to be exchanged together, because the choice below uses
  // c.sides to pick both the numbers and the parity. A parity of 1 becomes 4.
  if (r.start > r.end) {
    std::swap(c.low1, c.low2);
    std::swap(c.high1, c.high2);
    if (c.sides == kGeoSideFirst || c.sides == kGeoSideSecond)
      c.sides = c.sides == kGeoSideFirst ? kGeoSideSecond : kGeoSideFirst;
    c.parity = static_cast<std::uint8_t>(((c.parity & 3) << 2) | ((c.parity >> 2) & 3));
  }
  std::int32_t t = 0;
  std::uint16_t side = 0;
  // The reference point is projected onto the straight line between the ends of the range, so
  // bends in the street between them are not followed.
  geoSegmentDistance(st->ref_x, st->ref_y, c.x1, c.y1, c.x2, c.y2, &t, &side);
  std::int32_t low, high;
  std::uint8_t mode;
  if (c.sides == kGeoSideSecond) {
    low = c.low2, high = c.high2, mode = side_mode(c.parity, 1);
  } else if (c.sides == kGeoSideFirst) {
    low = c.low1, high = c.high1, mode = side_mode(c.parity, 0);
  } else {
    // A low of 0 means that side has no numbers and must not win the minimum.
    low = c.low1 == 0 ? c.low2 : c.low2 == 0 ? c.low1 : std::min(c.low1, c.low2);
    high = std::max(c.high1, c.high2);
    mode = c.parity;
  }
  std::int32_t n = geoInterpolate(low, high, t);
  bool even = mode & 5, odd = mode & 10;
  if (even != odd && ((n % 2 == 0) != even)) {
    // Steps down to the right parity: 149 on an even side becomes 148. On a single side a number
    // already at low stays there, since stepping down would leave the range.
    if (c.sides == kGeoSideBoth || n > low) n -= 1;
  }
  c.number = n;
}

}  // namespace

bool geoStreetSearch(GeoIndexContext* ctx, GeoSearchState* st) {
  GeoResultList& r = st->result;
  GeoStreetCursor cur;
  geoCursorInit(&cur, ctx, &st->slot[0], st->street[0], ctx->work, &ctx->halves[1]);
  const std::uint16_t required = required_mask(st, false);
  const bool ranked = (st->switches & kGeoSwDistance) != 0;
  const bool all_dups = (st->switches & kGeoSwAllDuplicates) != 0;
  auto duplicate = [&](const GeoCandidate& c, int from) {
    // Normally only candidates of the current record are compared, so two records with the same
    // codes both appear; with the all-duplicates switch the whole list is searched.
    for (int k = all_dups ? 0 : from; k < r.count; ++k) {
      const GeoCandidate& q = r.list[k];
      if (q.prefix[0] == c.prefix[0] && q.suffix[0] == c.suffix[0] && q.city == c.city && q.state == c.state &&
          q.zip == c.zip)
        return k;
    }
    return -1;
  };
  auto find_farthest = [&] {
    r.farthest = 0;
    for (int k = 1; k < r.count; ++k)
      if (r.list[k].distance > r.list[r.farthest].distance) r.farthest = k;
  };
  // Interpolation needs the reference point, so it takes effect only together with ranking by
  // distance.
  const bool interpolate = ranked && (st->switches & kGeoSwInterpolate) != 0;
  const int passes = interpolate ? 6 : 1;
  std::int32_t xs[kGeoArrayCapacity], ys[kGeoArrayCapacity];
  for (int pass = 0; pass < passes; ++pass) {
  const std::int64_t wide = kWidening[pass];
  const std::int64_t bx0 = st->ref_x - wide, bx1 = st->ref_x + wide, by0 = st->ref_y - wide, by1 = st->ref_y + wide;
  // Each pass reads the street again, so the state is set back first. State 5 is kept, which lets
  // a failure survive until finish.
  cur.state = cur.state == 5 ? 5 : (cur.slot->block == -1 ? 0 : 4);
  while (geoCursorNextBatch(&cur, partial_mode(st))) {
    while (geoCursorNextRecord(&cur)) {
      const GeoSegmentRecord& rec = cur.rec;
      // The first entry speaks for the whole list, as all entries share one score.
      int best = r.count > 0 ? r.list[0].score : -1;
      int record_start = r.count;
      const std::int32_t points = rec.points();
      for (std::int32_t w = 0; w < points; w += kGeoArrayCapacity - 1) {
        int nx = geoRecordPoints(rec, w, kGeoArrayCapacity, 0, xs);
        int ny = geoRecordPoints(rec, w, kGeoArrayCapacity, 1, ys);
        int n = std::min(nx, ny);
        if (n <= 0) break;
        // The window's last point starts the next window, unless it is the record's only point.
        int last = (w + n >= points) ? (points == 1 ? 1 : n - 1) : n - 1;
        for (int i = 0; i < last; ++i) {
          std::int32_t s = w + i;
          GeoCandidate c = cleared();
          c.kind = 2;
          c.x1 = c.x2 = xs[i];
          c.y1 = c.y2 = ys[i];
          SideMatch m;
          match_segment(st, c, m, rec, s, 0);
          c.sides = kGeoSideBoth;
          if (interpolate) {
            bool has_next = i + 1 < n;
            std::int32_t ex = has_next ? xs[i + 1] : xs[i], ey = has_next ? ys[i + 1] : ys[i];
            // Both points beyond the same edge of the box: the segment cannot be near.
            if ((xs[i] < bx0 && ex < bx0) || (xs[i] > bx1 && ex > bx1) || (ys[i] < by0 && ey < by0) ||
                (ys[i] > by1 && ey > by1))
              continue;
            c.x2 = ex;
            c.y2 = ey;
            std::int32_t t = 0;
            std::uint16_t side = 0;
            c.distance = geoSegmentDistance(st->ref_x, st->ref_y, c.x1, c.y1, c.x2, c.y2, &t, &side);
            if (side != kGeoSideBoth) {
              // Narrowed to the reference point's side, whose own codes are matched again.
              c.sides = side;
              c.city = c.zip = c.state = -1;
              // match_segment skips components already matched, so a match from the far side would
              // survive the narrowing if its bit were left set. Prefix and suffix belong to the
              // whole segment and are kept.
              c.flags = static_cast<std::uint16_t>(c.flags & ~(kGeoMatchCity | kGeoMatchZip | kGeoMatchState));
              SideMatch again;
              match_segment(st, c, again, rec, s, 0);
            }
          } else if (ranked) {
            c.distance = geoGreatCircle(st->ref_x, st->ref_y, c.x1, c.y1);
          }
          c.score = score_of(c.flags);
          if ((c.flags & required) != required || c.score < best) continue;
          if (r.capacity == 0) {
            r.status = kGeoErrFull;
            continue;
          }
          // Done only for candidates that passed the score test, since it reads the ranges. It
          // leaves the match bits alone, so the score stays valid.
          if (interpolate) nearest_number(ctx, st, rec, s, c);
          if (c.score > best || r.count == 0) {
            r.list[0] = c;
            r.count = 1;
            r.status = 0;
            best = c.score;
            // The restarted list holds only this record's candidate, so the duplicate check must
            // begin at 0.
            record_start = 0;
            r.farthest = 0;
            continue;
          }
          int dup = duplicate(c, record_start);
          if (!ranked) {
            if (dup >= 0) continue;
            if (r.count < r.capacity)
              r.list[r.count++] = c;
            else
              r.status = kGeoErrFull;
            continue;
          }
          if (dup >= 0) {
            if (r.list[dup].distance > c.distance) r.list[dup] = c;
            // Any change to the stored distances can move the maximum, so the index is worked out
            // again after each insertion or replacement.
            find_farthest();
            continue;
          }
          if (r.count < r.capacity) {
            r.list[r.count++] = c;
            find_farthest();
          } else {
            r.status = kGeoErrFull;
            // A full ranked list keeps the nearest candidates: with distances 10, 40 and 20 and a
            // new 15, the 40 is replaced and 20 becomes the farthest. The status still records
            // that something was dropped.
            if (r.farthest >= 0 && c.distance < r.list[r.farthest].distance) {
              r.list[r.farthest] = c;
              find_farthest();
            }
          }
        }
      }
    }
  }
  // The first box that yields a candidate ends the widening; larger ones are tried only while the
  // list is empty.
  if (cur.state == 5 || r.count > 0) break;
  }
  return finish(r, cur, kGeoErrNoStreet);
}
