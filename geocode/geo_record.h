// Street records of a Kart geocoding index: the chains of data pieces that hold a street's
// records across blocks, the record header with its presence and width masks, the coordinate,
// code and address streams, and the cursor that brings a street's records into a buffer in
// batches. Every length, offset and count read from a record is checked against the bytes held.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geocode/geo_index.h"

inline constexpr std::uint16_t kGeoSideFirst = 0x4000;
inline constexpr std::uint16_t kGeoSideSecond = 0x8000;
inline constexpr std::uint16_t kGeoSideBoth = 0xC000;

// Header fields of a record.
enum : int {
  kGeoFieldPoints = 0,
  kGeoFieldFlags = 1,
  kGeoFieldAddress = 2,
  kGeoFieldCity = 3,
  kGeoFieldZip = 4,
  kGeoFieldPrefix = 5,
  kGeoFieldSuffix = 6,
  kGeoFieldX = 7,
  kGeoFieldY = 8,
  kGeoFieldState = 9,
  kGeoFieldCount = 11,
};

struct GeoSegmentRecord {
  const std::uint8_t* data = nullptr;  // record data
  std::size_t length = 0;
  std::uint16_t field[kGeoFieldCount] = {};
  std::int32_t points() const { return field[kGeoFieldPoints]; }
};

// Decodes the header of a record's data; false when it does not fit the record.
bool geoDecodeRecordHeader(const std::uint8_t* data, std::size_t length, GeoSegmentRecord* rec);

// Coordinates of points first .. first+count-1 of one axis (0 x, 1 y); at most 100. Returns the
// number delivered (fewer when the record has fewer points), or -1 for a stream that does not
// fit the record.
int geoRecordPoints(const GeoSegmentRecord& rec, std::int32_t first, int count, int axis, std::int32_t* out);
// First-side and second-side values of a two-sided code field (3, 4, 9) at segment s.
bool geoRecordCodes(const GeoSegmentRecord& rec, std::int32_t s, int field, std::int32_t* first, std::int32_t* second);
// Value of a one-sided code field (5, 6) at segment s.
bool geoRecordCode(const GeoSegmentRecord& rec, std::int32_t s, int field, std::int32_t* value);

// One address range of a record.
struct GeoRange {
  std::int32_t start = 0;  // point numbers
  std::int32_t end = 0;
  std::uint16_t sides = 0;  // kGeoSide...
  std::uint8_t mode = 0;    // parity mode restricted to the pass's sides
  std::int32_t low = 0;
  std::int32_t high = 0;
};
struct GeoRangeList {
  GeoRange range[kGeoArrayCapacity];
  int count = 0;   // reports made; only the first kGeoArrayCapacity are stored
  bool bad = false;  // the stream did not fit the record
  int stored() const { return count < kGeoArrayCapacity ? count : kGeoArrayCapacity; }
};
// Ranges holding number n within tolerance t.
void geoRangesHolding(const GeoSegmentRecord& rec, std::int32_t n, std::int32_t t, GeoRangeList* out);
// Ranges that start or end within points [a, b].
void geoRangesTouching(const GeoSegmentRecord& rec, std::int32_t a, std::int32_t b, GeoRangeList* out);
// Merges the ranges of one chain in place.
void geoMergeRanges(GeoRangeList* list);

// Reads a chain of data pieces through one block buffer.
struct GeoChainReader {
  GeoIndexContext* ctx = nullptr;
  GeoBlockBuffer* buffer = nullptr;
  std::int32_t block = 0;
  std::size_t pos = 0;   // next byte within the block
  std::size_t left = 0;  // bytes left in the piece
  std::int32_t next_block = 0;
  std::uint16_t next_offset = 0;
  long pieces = 0;
};
// 0, or the internal code.
int geoChainStart(GeoChainReader* r, std::int32_t block, std::uint16_t offset);
int geoChainRead(GeoChainReader* r, std::uint8_t* dst, std::size_t n);

struct GeoStreetCursor {
  const char* name = nullptr;    // the street-name text
  GeoStreetSlot* slot = nullptr;  // street-name entry; block -1 until looked up
  std::uint8_t* records = nullptr;  // kGeoHalfBuffer bytes
  std::size_t used = 0;
  int loaded = 0;
  bool all_loaded = false;
  int pending = -1;  // a length word read but not yet placed
  GeoChainReader reader;
  int current = -1;
  std::size_t at = 0;  // offset of the current record's length word
  GeoSegmentRecord rec;
  int state = 0;
  int status = 0;
};
void geoCursorInit(GeoStreetCursor* c, GeoIndexContext* ctx, GeoStreetSlot* slot, const char* name,
                   std::uint8_t* records, GeoBlockBuffer* blocks);
bool geoCursorNextBatch(GeoStreetCursor* c, bool partial);
bool geoCursorNextRecord(GeoStreetCursor* c);
bool geoCursorGoTo(GeoStreetCursor* c, int k);
