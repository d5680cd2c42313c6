/*
 * Street records are decoded here in two layers. A cursor follows a street's chain of pieces
 * across blocks, copies whole records with their length words into its buffer, and steps through
 * them with geoCursorNextRecord, which decodes each header into a GeoSegmentRecord. The point,
 * code and address functions then decode streams on demand, starting from offsets held in the
 * header fields and reading through Bytes, whose ok flag carries a failed read to the caller.
 * geoCursorInit must run first, a batch must be loaded before records are stepped through, and a
 * new batch overwrites the bytes that earlier records point to.
 */
#include "geocode/geo_record.h"

#include <cstring>

namespace {

constexpr int kMaxGroups = 5;  // 35 bits cover every mask and number the records hold

// Bounded reading of a stream inside a record; a read past the end clears ok and gives 0.
struct Bytes {
  const std::uint8_t* p;
  std::size_t len;
  std::size_t i = 0;
  bool ok = true;
  // False after a failed read too, so loops driven by it stop; they must still test ok to tell a
  // bad stream from a finished one.
  bool more() const { return ok && i < len; }
  std::uint32_t byte() {
    if (i >= len) {
      ok = false;
      return 0;
    }
    return p[i++];
  }
  std::uint32_t word() {
    // The low byte is read in its own statement because C++ does not fix the order in which the
    // operands of | are evaluated.
    std::uint32_t a = byte();
    return a | (byte() << 8);
  }
  std::uint32_t triple() {
    std::uint32_t a = word();
    return a | (byte() << 16);
  }
  std::uint32_t quad() {
    std::uint32_t a = word();
    return a | (word() << 16);
  }
  // Further 7-bit groups shifted in from bit `shift`, while bit 7 says another follows.
  std::uint64_t groups(std::uint64_t v, int shift, bool first_continues) {
    bool go = first_continues;
    for (int g = 0; go; ++g) {
      // Bounds the shift as well: starting from bit 6, the fifth group ends at bit 40, well inside
      // the 64-bit value.
      if (g >= kMaxGroups) {
        ok = false;
        return 0;
      }
      std::uint32_t b = byte();
      v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      shift += 7;
      go = (b & 0x80) != 0;
    }
    return v;
  }
};

// A mask in 7-bit groups, least significant first; the bits beyond the groups read are `rest`.
std::uint32_t read_mask(Bytes& b, bool rest) {
  std::uint64_t v = 0;
  int shift = 0;
  for (int g = 0;; ++g) {
    if (g >= kMaxGroups) {
      b.ok = false;
      return 0;
    }
    std::uint32_t c = b.byte();
    v |= static_cast<std::uint64_t>(c & 0x7F) << shift;
    shift += 7;
    if (!(c & 0x80)) break;
  }
  // With `rest` set, a short mask is extended with ones: the single byte 0x05 gives 0xFFFFFF85, so
  // bits 7 and up count as set. Five groups already cover 32 bits and need no fill.
  if (rest && shift < 32) v |= ~((std::uint64_t{1} << shift) - 1);
  return static_cast<std::uint32_t>(v);
}

// Offset 0 stands for an absent stream. The reader is confined to the bytes from the offset to the
// end of the record, so no stream can read into the next record in the buffer.
bool stream_at(const GeoSegmentRecord& rec, std::size_t offset, Bytes* b) {
  if (offset == 0 || offset >= rec.length) return false;
  *b = Bytes{rec.data + offset, rec.length - offset};
  return true;
}

// Bits of the flags field that turn a code field from a plain value into the offset of a run
// stream. Bits 0 to 3 hold the coordinate codes used by geoRecordPoints. Other fields give 0 and
// so are always read as plain values.
int flag_bit(int field) {
  switch (field) {
    case kGeoFieldCity: return 1 << 4;
    case kGeoFieldZip: return 1 << 5;
    case kGeoFieldPrefix: return 1 << 6;
    case kGeoFieldSuffix: return 1 << 7;
    case kGeoFieldState: return 1 << 8;
    default: return 0;
  }
}

// The low bits of the lead byte start the number, bit 7 says that more groups follow, and the
// stored value is one less than the run. With 3 low bits, 0xE1 0x01 gives 1 + (1 << 3) = 9, a run
// of 10. A real run is at least 1, which leaves 0 free to mean failure.
std::int32_t run_length(Bytes& b, std::uint32_t lead, int low_bits) {
  std::uint64_t v = lead & ((1u << low_bits) - 1);
  v = b.groups(v, low_bits, (lead & 0x80) != 0);
  if (!b.ok || v >= 0x7FFFFFFF) return 0;
  return static_cast<std::int32_t>(v) + 1;
}

std::int32_t clamp32(std::int64_t v) {
  if (v > 0x7FFFFFFF) return 0x7FFFFFFF;
  if (v < -0x7FFFFFFF) return -0x7FFFFFFF;
  return static_cast<std::int32_t>(v);
}

// The points a pass walks.
struct Walk {
  std::int32_t start = 0;
  bool forward = true;
};

// One stretch between two visited points: `low` is the number at `start`, and `next` is the number
// at `end`, which the range itself does not include.
struct PassRange {
  std::int32_t start, end, low, next;
  std::uint16_t sides;
  std::uint8_t mode;
};

// Mode bits 0 and 1 are even and odd on the first side, bits 2 and 3 even and odd on the second.
// Mode 6 is thus odd first, even second; restricted to the first side it becomes 2.
std::uint8_t restrict_mode(std::uint8_t mode, std::uint16_t sides) {
  std::uint8_t m = 0;
  if (sides & kGeoSideFirst) m |= mode & 3;
  if (sides & kGeoSideSecond) m |= mode & 12;
  return m;
}

// Highest number below `next` with a parity the range holds. For even numbers only, a next of 20
// gives 18 and a next of 21 gives 20; with both parities, 20 gives 19.
std::int32_t high_of(std::int32_t next, std::uint8_t restricted) {
  bool even = restricted & 5, odd = restricted & 10;
  if (even == odd) return next - 1;
  bool next_even = (next % 2) == 0;
  return next_even == even ? next - 2 : next - 1;
}

// Decodes the address stream pass by pass and hands every range to fn; false for a stream that
// does not fit the record.
template <typename Fn>
bool walk_addresses(const GeoSegmentRecord& rec, Fn fn) {
  std::size_t offset = rec.field[kGeoFieldAddress];
  // A record without an address stream is valid and simply has no ranges.
  if (offset == 0) return true;
  Bytes b{nullptr, 0};
  if (!stream_at(rec, offset, &b)) return false;
  const std::int32_t points = rec.points();
  if (points < 1) return true;
  int wanted = 1, done = 0;
  Walk walk;
  while (done < wanted && b.more()) {
    // The pass runs on a copy, so the walk commands 0xD2 to 0xD7 take effect from the following
    // pass, and stay in force until changed. Mode and sides, by contrast, go back to their
    // defaults for each pass.
    Walk cur = walk;
    std::uint8_t mode = 6;
    std::uint16_t sides = kGeoSideBoth;
    int visited = 0;
    bool have_prev = false;
    std::int32_t prev_point = 0, prev_number = 0, last_value = 0;
    std::int64_t number = 0;
    std::int32_t point = cur.start;
    auto in_walk = [&](std::int32_t p) { return p >= 0 && p < points; };
    auto advance = [&] { point += cur.forward ? 1 : -1; };
    auto visit = [&](std::int32_t value) {
      if (!in_walk(point)) return;
      // The first value of a pass is absolute and later ones are added to it: 10, 10, 10 gives the
      // numbers 10, 20, 30 and two ranges. The sum is kept in 64 bits and clamped only for output.
      number = visited == 0 ? value : number + value;
      std::int32_t n = clamp32(number);
      last_value = value;
      if (have_prev) fn(PassRange{prev_point, point, prev_number, n, sides, mode});
      prev_point = point;
      prev_number = n;
      have_prev = true;
      ++visited;
      advance();
    };
    bool ended = false;
    while (!ended && b.more()) {
      std::uint32_t c = b.byte();
      // Lead bytes below 0x80 are the value itself, 0x80 to 0xBF start a longer value with 6 low
      // bits, 0xC0 to 0xCF set the mode, 0xD0 to 0xDF are commands, and 0xE0 to 0xEF repeat the
      // last value 1 to 16 times. Higher bytes are skipped.
      if (c < 0x80) {
        visit(static_cast<std::int32_t>(c));
      } else if (c < 0xC0) {
        std::uint64_t v = b.groups(c & 0x3F, 6, true);
        if (!b.ok) return false;
        visit(clamp32(static_cast<std::int64_t>(v)));
      } else if (c < 0xD0) {
        mode = static_cast<std::uint8_t>(c & 0xF);
      } else if (c < 0xE0) {
        switch (c & 0xF) {
          case 0: ended = true; break;
          // Moves on without a number, so the next range spans the skipped point.
          case 1: advance(); break;
          case 2: walk = {static_cast<std::int32_t>(b.byte()), true}; break;
          case 3: walk = {static_cast<std::int32_t>(b.word()), true}; break;
          case 4: walk = {static_cast<std::int32_t>(b.byte()), false}; break;
          case 5: walk = {static_cast<std::int32_t>(b.word()), false}; break;
          case 6: walk = {0, true}; break;
          case 7: walk = {points - 1, false}; break;
          case 8: wanted = static_cast<int>(b.byte()); break;
          case 9: sides = kGeoSideFirst; break;
          case 10: sides = kGeoSideSecond; break;
          case 11: sides = kGeoSideBoth; break;
          default: break;
        }
      } else if (c < 0xF0) {
        for (std::uint32_t k = 0; k <= (c & 0xF); ++k) visit(last_value);
      }
    }
    if (!b.ok) return false;
    // Passes that visit no point are not counted, so a pass that only sets the walk does not use
    // up the wanted number.
    if (visited > 0) ++done;
  }
  return b.ok;
}

// The count goes on past the array's capacity so that callers can see that ranges were dropped;
// use stored() when reading the array.
void report(GeoRangeList* out, const GeoRange& r) {
  if (out->count < kGeoArrayCapacity) out->range[out->count] = r;
  ++out->count;
}

bool forward(const GeoRange& r) { return r.start <= r.end; }

}  // namespace

bool geoDecodeRecordHeader(const std::uint8_t* data, std::size_t length, GeoSegmentRecord* rec) {
  *rec = GeoSegmentRecord{};
  rec->data = data;
  rec->length = length;
  Bytes b{data, length};
  std::uint32_t m = read_mask(b, true);
  std::uint32_t w = (m & 1) ? read_mask(b, false) : 0;
  for (int i = 0; i < kGeoFieldCount && b.ok; ++i) {
    // Field 0 is always present, which frees bit 0 of the presence mask to say whether a width
    // mask follows. Without one, every present field is a single byte; absent fields stay 0.
    bool present = i == 0 || ((m >> i) & 1);
    if (!present) continue;
    rec->field[i] = static_cast<std::uint16_t>(((w >> i) & 1) ? b.word() : b.byte());
  }
  return b.ok;
}

int geoRecordPoints(const GeoSegmentRecord& rec, std::int32_t first, int count, int axis, std::int32_t* out) {
  std::int32_t points = rec.points();
  if (first < 0 || first >= points || count <= 0) return 0;
  // Two bits per axis choose the coding after a 4-byte first value: 0 is signed 16-bit steps, 2 is
  // signed 24-bit steps, 3 is full 4-byte values, and 1 means that only point 0 is stored.
  int code = (rec.field[kGeoFieldFlags] >> (axis ? 2 : 0)) & 3;
  if (code == 1 && first > 0) return 0;
  // Summed in 64 bits, since first + count can exceed 32.
  std::int64_t last = static_cast<std::int64_t>(first) + count;
  if (last > points) last = points;
  if (code == 1) last = 1;
  if (last - first > kGeoArrayCapacity) last = first + kGeoArrayCapacity;
  Bytes b{nullptr, 0};
  if (!stream_at(rec, rec.field[axis ? kGeoFieldY : kGeoFieldX], &b)) return -1;
  std::int32_t v = static_cast<std::int32_t>(b.quad());
  int n = 0;
  // Decoding starts at point 0 whatever `first` is, because a step only has meaning on top of all
  // the earlier ones.
  for (std::int32_t p = 0; p < last; ++p) {
    if (p > 0) {
      if (code == 0)
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + static_cast<std::uint32_t>(static_cast<std::int16_t>(b.word())));
      else if (code == 2) {
        std::uint32_t d = b.triple();
        // Extends the sign of a 24-bit step: 0xFFFFFF becomes -1. The additions are done unsigned
        // so that a sum out of range wraps instead of being undefined.
        std::int32_t sd = (d & 0x800000) ? static_cast<std::int32_t>(d | 0xFF000000u) : static_cast<std::int32_t>(d);
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + static_cast<std::uint32_t>(sd));
      } else {
        v = static_cast<std::int32_t>(b.quad());
      }
    }
    if (!b.ok) return -1;
    if (p >= first) out[n++] = v;
  }
  return n;
}

bool geoRecordCodes(const GeoSegmentRecord& rec, std::int32_t s, int field, std::int32_t* first, std::int32_t* second) {
  std::uint16_t value = rec.field[field];
  if (!(rec.field[kGeoFieldFlags] & flag_bit(field))) {
    *first = *second = value;
    return true;
  }
  Bytes b{nullptr, 0};
  if (!stream_at(rec, value, &b)) return false;
  // Both values outlive a run, because kinds 1 and 2 replace only one side and leave the other as
  // the runs before it set it.
  std::int32_t a = 0, c = 0;
  std::int64_t covered = 0;
  while (b.more()) {
    std::uint32_t lead = b.byte();
    std::int32_t run = run_length(b, lead, 3);
    int kind = (lead >> 5) & 3;
    auto val = [&](bool wide) { return static_cast<std::int32_t>(wide ? b.word() : b.byte()); };
    switch (kind) {
      case 0: a = c = val(lead & 0x10); break;
      case 1: c = val(lead & 0x08); break;
      case 2: a = val(lead & 0x10); break;
      default: a = val(lead & 0x10); c = val(lead & 0x08); break;
    }
    if (!b.ok || run == 0) return false;
    covered += run;
    // Runs lie end to end from segment 0, so the first one whose total passes s holds it. With
    // runs of 10 and 1, segment 9 is in the first, 10 in the second, and 11 gives false.
    if (s < covered) {
      *first = a;
      *second = c;
      return true;
    }
  }
  return false;
}

bool geoRecordCode(const GeoSegmentRecord& rec, std::int32_t s, int field, std::int32_t* value) {
  std::uint16_t v = rec.field[field];
  if (!(rec.field[kGeoFieldFlags] & flag_bit(field))) {
    *value = v;
    return true;
  }
  Bytes b{nullptr, 0};
  if (!stream_at(rec, v, &b)) return false;
  std::int64_t covered = 0;
  while (b.more()) {
    std::uint32_t lead = b.byte();
    // One-sided runs have a single value, so bit 6 of the lead gives its width and 6 bits are left
    // for the run length.
    std::int32_t run = run_length(b, lead, 6);
    std::int32_t val = static_cast<std::int32_t>((lead & 0x40) ? b.word() : b.byte());
    if (!b.ok || run == 0) return false;
    covered += run;
    if (s < covered) {
      *value = val;
      return true;
    }
  }
  return false;
}

void geoRangesHolding(const GeoSegmentRecord& rec, std::int32_t n, std::int32_t t, GeoRangeList* out) {
  out->count = 0;
  out->bad = false;
  bool odd = (n % 2) != 0;
  std::int64_t hi = static_cast<std::int64_t>(n) + t, lo = static_cast<std::int64_t>(n) - t;
  out->bad = !walk_addresses(rec, [&](const PassRange& p) {
    std::uint16_t mask = 0;
    if (p.sides & kGeoSideFirst && (p.mode & (odd ? 2 : 1))) mask |= kGeoSideFirst;
    if (p.sides & kGeoSideSecond && (p.mode & (odd ? 8 : 4))) mask |= kGeoSideSecond;
    // `next` is exclusive, so with t = 0 the test is low <= n < next. A nonzero tolerance also
    // admits ranges of the wrong parity: for even numbers from 10 up to 20, n = 13 is reported
    // with t = 1 but not with t = 0. Such a range keeps all the sides of its pass.
    if ((t != 0 || mask != 0) && p.low <= hi && p.next > lo) {
      GeoRange r;
      r.start = p.start;
      r.end = p.end;
      r.sides = mask ? mask : p.sides;
      r.mode = restrict_mode(p.mode, p.sides);
      r.low = p.low;
      r.high = high_of(p.next, r.mode);
      report(out, r);
    }
  });
}

void geoRangesTouching(const GeoSegmentRecord& rec, std::int32_t a, std::int32_t b, GeoRangeList* out) {
  out->count = 0;
  out->bad = false;
  out->bad = !walk_addresses(rec, [&](const PassRange& p) {
    // Either end is enough; a range that spans [a, b] with both ends outside is not reported.
    bool in_start = p.start >= a && p.start <= b;
    bool in_end = p.end >= a && p.end <= b;
    if (!in_start && !in_end) return;
    GeoRange r;
    r.start = p.start;
    r.end = p.end;
    r.sides = p.sides;
    r.mode = restrict_mode(p.mode, p.sides);
    r.low = p.low;
    r.high = high_of(p.next, r.mode);
    report(out, r);
  });
}

// Each range joins the first kept range that it meets end to start, or with which it shares a
// start or an end in the same direction; otherwise it is kept itself. Kept entries never outnumber
// those already read, so writing in place loses nothing. Afterwards `count` is the number kept,
// without reports that were never stored.
void geoMergeRanges(GeoRangeList* list) {
  int n = list->stored();
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    GeoRange r = list->range[i];
    int into = -1;
    for (int k = 0; k < kept && into < 0; ++k) {
      const GeoRange& q = list->range[k];
      bool same_dir = forward(q) == forward(r);
      if (r.start == q.end || r.end == q.start || (r.start == q.start && same_dir) || (r.end == q.end && same_dir))
        into = k;
    }
    if (into < 0) {
      list->range[kept++] = r;
      continue;
    }
    GeoRange& q = list->range[into];
    // The same stretch walked the other way is taken as the opposite side: the sides become both,
    // the number span widens and the end points stay. Joining 0-1 (100 to 148) with 1-2 (150 to
    // 198), by contrast, gives 0-2 (100 to 198).
    bool reverse = r.start == q.end && r.end == q.start;
    if (r.sides != q.sides || reverse) q.sides = kGeoSideBoth;
    q.mode = static_cast<std::uint8_t>(q.mode | r.mode);
    if (r.low < q.low) q.low = r.low;
    if (r.high > q.high) q.high = r.high;
    if (!reverse) {
      if (r.end == q.start)
        q.start = r.start;
      else if (r.start == q.end)
        q.end = r.end;
    }
  }
  list->count = kept;
}

// A piece starts with a 2-byte head: the low 14 bits are its length, bit 15 says that a next-block
// word follows and bit 14 that a next-offset word follows. `pieces` is not reset here, so whoever
// starts a new chain must set it to 0.
int geoChainStart(GeoChainReader* r, std::int32_t block, std::uint16_t offset) {
  // A chain visits no more pieces than the file could hold; one that does loops.
  if (++r->pieces > 4 * r->ctx->file_blocks + 16) return kGeoErrChainEnd;
  if (block <= 0) return kGeoErrChainEnd;
  if (block >= r->ctx->file_blocks) return kGeoErrChainEnd;
  if (!geoReadBlocks(r->ctx, block, 1, r->buffer)) return r->ctx->internal;
  const std::uint8_t* d = r->buffer->data;
  std::size_t p = offset;
  if (p + 2 > kGeoBlockSize) return kGeoErrChainEnd;
  std::uint16_t head = static_cast<std::uint16_t>(d[p] | (d[p + 1] << 8));
  p += 2;
  // Cleared for each piece: block 0 marks the last piece, and without an offset word the next
  // piece begins at offset 0 of its block.
  r->next_block = 0;
  r->next_offset = 0;
  if (head & 0x8000) {
    if (p + 2 > kGeoBlockSize) return kGeoErrChainEnd;
    r->next_block = d[p] | (d[p + 1] << 8);
    p += 2;
  }
  if (head & 0x4000) {
    if (p + 2 > kGeoBlockSize) return kGeoErrChainEnd;
    r->next_offset = static_cast<std::uint16_t>(d[p] | (d[p + 1] << 8));
    p += 2;
  }
  std::size_t len = head & 0x3FFF;
  if (p + len > kGeoBlockSize) return kGeoErrChainEnd;
  r->block = block;
  r->pos = p;
  r->left = len;
  return 0;
}

// A read may cross pieces, so even a 2-byte length word can be split between blocks. Empty pieces
// are passed over, and the piece limit in geoChainStart ends an endless run of them.
int geoChainRead(GeoChainReader* r, std::uint8_t* dst, std::size_t n) {
  while (n > 0) {
    if (r->left == 0) {
      if (r->next_block == 0) return kGeoErrChainEnd;
      if (int e = geoChainStart(r, r->next_block, r->next_offset)) return e;
      continue;
    }
    // The block buffer may have served another read since.
    if (!geoReadBlocks(r->ctx, r->block, 1, r->buffer)) return r->ctx->internal;
    std::size_t k = n < r->left ? n : r->left;
    std::memcpy(dst, r->buffer->data + r->pos, k);
    dst += k;
    n -= k;
    r->pos += k;
    r->left -= k;
  }
  return 0;
}

void geoCursorInit(GeoStreetCursor* c, GeoIndexContext* ctx, GeoStreetSlot* slot, const char* name,
                   std::uint8_t* records, GeoBlockBuffer* blocks) {
  *c = GeoStreetCursor{};
  // The name, slot and buffers are kept by pointer and must outlive the cursor.
  c->name = name;
  c->slot = slot;
  c->records = records;
  c->reader.ctx = ctx;
  c->reader.buffer = blocks;
  // A half of the work buffer that takes records here was the block buffer of another search:
  // the block it remembers is about to be overwritten.
  for (std::size_t k = 0; k < 2; ++k)
    if (ctx->work && records == ctx->work + k * kGeoHalfBuffer) ctx->halves[k].block = -1;
}

namespace {

// State 5 is final: later calls for a batch return false and `status` keeps the code.
bool cursor_fail(GeoStreetCursor* c, int code) {
  c->state = 5;
  c->status = code;
  return false;
}

void rewind(GeoStreetCursor* c) {
  c->current = -1;
  c->at = 0;
}

}  // namespace

// True means a batch is ready. False means the end of a pass over the street, or a failure, which
// leaves `status` nonzero. State 0 is a new cursor, 3 has batches to read or has just given the
// last, and 4 restarts the chain. States 1 and 2 serve a street that fits in one batch, which is
// offered again without reading.
bool geoCursorNextBatch(GeoStreetCursor* c, bool partial) {
  GeoIndexContext* ctx = c->reader.ctx;
  int entry = c->state;
  switch (c->state) {
    case 0: {
      c->status = 0;
      // The slot belongs to the caller and is filled in here, so a later cursor on the same slot
      // skips the look-up.
      if (c->slot->block == -1) {
        GeoStreetSlot found{};
        if (geoStreetLookup(ctx, c->name, partial, &found) == kGeoNotFound) return cursor_fail(c, kGeoErrNoStreet);
        *c->slot = found;
      }
      [[fallthrough]];
    }
    case 4: {
      c->reader.pieces = 0;
      if (int e = geoChainStart(&c->reader, c->slot->block, c->slot->offset)) return cursor_fail(c, e);
      c->all_loaded = false;
      c->pending = -1;
      [[fallthrough]];
    }
    case 3: {
      if (c->all_loaded) {
        c->state = 4;
        return false;
      }
      c->used = 0;
      c->loaded = 0;
      rewind(c);
      for (;;) {
        std::uint32_t word;
        // This length word was already taken from the chain when its record did not fit the
        // previous batch, and the chain cannot step back.
        if (c->pending >= 0) {
          word = static_cast<std::uint32_t>(c->pending);
          c->pending = -1;
        } else {
          std::uint8_t w[2];
          if (int e = geoChainRead(&c->reader, w, 2)) return cursor_fail(c, e);
          word = static_cast<std::uint32_t>(w[0] | (w[1] << 8));
        }
        std::size_t len = word & 0x7FFF;
        if (len + 2 > kGeoHalfBuffer - c->used) {
          // Earlier records are handed out first and this one opens the next batch. If the buffer
          // is empty and it still does not fit, it never will.
          if (c->loaded > 0) {
            c->pending = static_cast<int>(word);
            c->state = 3;
            return true;
          }
          return cursor_fail(c, kGeoErrRecordLong);
        }
        // The length word is stored with the record because geoCursorNextRecord steps by it.
        c->records[c->used] = static_cast<std::uint8_t>(word);
        c->records[c->used + 1] = static_cast<std::uint8_t>(word >> 8);
        if (int e = geoChainRead(&c->reader, c->records + c->used + 2, len)) return cursor_fail(c, e);
        c->used += len + 2;
        ++c->loaded;
        // Bit 15 of the length word says that another record follows. It is only read ahead if its
        // length word could fit; otherwise the batch ends here with nothing pending.
        if (word & 0x8000) {
          if (kGeoHalfBuffer - c->used >= 2) continue;
          c->state = 3;
          return true;
        }
        c->all_loaded = true;
        // Only a street loaded whole by its very first call may be served again from the buffer;
        // after several batches the buffer holds just the last one.
        c->state = entry == 0 ? 1 : 3;
        return true;
      }
    }
    case 1:
      c->state = 2;
      return false;
    case 2:
      c->state = 1;
      rewind(c);
      return true;
    default:
      return false;
  }
}

bool geoCursorNextRecord(GeoStreetCursor* c) {
  std::size_t at = c->current < 0 ? 0 : c->at + 2 + (c->records[c->at] | ((c->records[c->at + 1] & 0x7F) << 8));
  if (c->current + 1 >= c->loaded || at + 2 > c->used) return false;
  std::size_t len = c->records[at] | ((c->records[at + 1] & 0x7F) << 8);
  if (at + 2 + len > c->used) return false;
  ++c->current;
  c->at = at;
  // A record whose header does not decode still takes its place, so that record numbers stay in
  // step. With all fields 0 it has no points and no address ranges.
  if (!geoDecodeRecordHeader(c->records + at + 2, len, &c->rec)) c->rec = GeoSegmentRecord{c->records + at + 2, len, {}};
  return true;
}

// k counts within the loaded batch, not within the street. Records differ in length and can only
// be stepped forward, so going back starts again from the first.
bool geoCursorGoTo(GeoStreetCursor* c, int k) {
  if (k < 0 || k >= c->loaded) return false;
  if (k < c->current) rewind(c);
  while (c->current < k)
    if (!geoCursorNextRecord(c)) return false;
  return true;
}
