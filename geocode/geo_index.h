// Reader of Kart geocoding index files (".IDX"): 2048-byte blocks, the header area read whole at
// open (header, subtable directory, subtable descriptors and their records), name blocks of two
// blocks, and the key searches over subtables. Everything read from the file is checked against
// the bytes actually held, so a short or hostile file gives an internal code, never a read
// outside a buffer.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kGeoBlockSize = 2048;
inline constexpr std::uint16_t kGeoContextMagic = 0x46C5;
inline constexpr int kGeoNoSubtable = 16;
inline constexpr std::size_t kGeoHalfBuffer = 10000;
inline constexpr int kGeoArrayCapacity = 100;

// Subtable identifiers.
enum : int {
  kGeoSubStreets = 0,
  kGeoSubPrefix = 1,
  kGeoSubSuffix = 2,
  kGeoSubZip = 3,
  kGeoSubCity = 4,
  kGeoSubState = 8,
};

// Descriptor flags.
inline constexpr std::uint16_t kGeoFlagNumeric = 0x0100;
inline constexpr std::uint16_t kGeoFlagNumberLead = 0x0200;
inline constexpr std::uint16_t kGeoFlagShorter = 0x1000;
inline constexpr std::uint16_t kGeoFlagOffsetTable = 0x2000;
inline constexpr std::uint16_t kGeoFlagFixedTable = 0x4000;
inline constexpr std::uint16_t kGeoFlagVariable = 0x8000;

// Internal codes.
enum : int {
  kGeoErrOpen = 1000,
  kGeoErrRead = 1002,
  kGeoErrHeader = 1004,
  kGeoErrContext = 1005,
  kGeoErrFull = 2000,
  kGeoErrRecordLong = 2001,
  kGeoErrRange = 2002,
  kGeoErrNoSubtable = 2003,
  kGeoErrNoBuffer = 2004,
  kGeoErrChainEnd = 3001,
  kGeoErrNoStreet = 4001,
  kGeoErrNoAddress = 4002,
  kGeoErrNoIntersection = 4003,
  kGeoErrNoCross = 4004,
};

// One buffer that holds blocks read from the file; it remembers what it holds so that the same
// blocks are not read twice, and two uses of one buffer never mistake each other's contents.
// `data` is valid after a successful geoReadBlocks through this buffer until the next read through
// any buffer of the same context: it points either into `own` or into an entry of the block cache.
struct GeoBlockBuffer {
  std::uint8_t* own = nullptr;  // the buffer's own memory, for blocks the cache does not hold
  std::size_t size = 0;
  std::int32_t block = -1;  // first block held, -1 none
  std::int32_t count = 0;   // blocks held
  std::uint64_t reads = 0;  // reads into this buffer so far
  const std::uint8_t* data = nullptr;
  std::uint64_t stamp = 0;  // load stamp of the cache entry data lies in; 0 for own memory
  std::uint32_t slot = 0;   // that entry's cache slot
};

// The block cache of a geocoding handle: runs of one or two blocks (street data blocks, name
// blocks), direct-mapped by first block number. Every load gets a stamp never used before in the
// context, so a buffer can tell whether the entry it points into still holds its blocks; opening
// or closing an index empties the cache. The cache needs no check of the file at each search:
// the index writer never changes a file in place but renames a whole new one over it, so the
// open descriptor keeps reading the file whose header was read at open, and its blocks do not
// change. Should another program rewrite the file in place all the same, every block read is
// checked as any hostile block is: the searches give wrong answers or a status, never a read
// outside a buffer.
inline constexpr std::uint32_t kGeoCacheSlots = 2048;
inline constexpr std::int32_t kGeoCacheRun = 2;  // longest run a cache entry holds

struct GeoCacheEntry {
  std::int32_t block = -1;
  std::int32_t count = 0;
  std::uint64_t stamp = 0;
  std::size_t capacity = 0;          // bytes of data
  std::uint8_t* data = nullptr;      // follows the entry in its allocation
  std::uint16_t* names = nullptr;    // offsets of the names, once walked as a name block
  int name_count = 0;                // 0 while not walked
  std::uint32_t slot = 0;
  GeoCacheEntry* next = nullptr;     // the entries allocated, so that emptying visits only them
};

// The 13-word descriptor of a subtable.
struct GeoSubtable {
  std::uint16_t word[13];
  std::uint16_t id() const { return word[0]; }
  std::uint16_t count() const { return word[1]; }
  std::uint16_t key_offset() const { return word[3]; }
  std::uint16_t key_length() const { return word[4]; }
  std::uint16_t flags() const { return word[5]; }
  std::uint16_t fixed_offset() const { return word[6]; }
  std::uint16_t fixed_length() const { return word[7]; }
  std::uint16_t entry_size() const { return word[12]; }
};

// The street-name entry handed to the searches: the street's first data block and piece offset,
// and its name.
struct GeoStreetSlot {
  std::int16_t block;  // -1 while empty
  std::uint16_t offset;
  char name[80];
};
static_assert(sizeof(GeoStreetSlot) == 84);

struct GeoIndexContext {
  int fd = -1;  // the open index file
  int internal = 0;  // last internal code since the index was opened
  std::uint16_t version = 0, type = 0, header_blocks = 0, dir_offset = 0, subtable_count = 0, convention = 0;
  std::uint8_t kept[10] = {};
  std::uint8_t signature[12] = {};
  std::uint8_t byte34 = 0, byte35 = 0;
  std::uint8_t* header = nullptr;  // header area
  std::size_t header_size = 0;
  long file_blocks = 0;  // whole blocks in the file
  // Work buffers.
  std::uint8_t* work = nullptr;  // 20000 bytes: two halves of kGeoHalfBuffer
  GeoBlockBuffer pair;           // 4096 bytes: name blocks, and data blocks of the intersections
  GeoBlockBuffer halves[2];      // the second half of work when it serves as a block buffer
  GeoBlockBuffer* current = nullptr;
  std::int32_t* coords = nullptr;   // 4 × 100
  std::int16_t* ranges = nullptr;   // 4 × 100
  // Selected subtable.
  GeoSubtable selected{};
  std::size_t selected_data = 0;  // offset of its records in the header area
  int selected_id = kGeoNoSubtable;
  std::uint16_t magic = 0;
  int width = 2;  // record-reference width
  // Offsets of the names of the name block in the pair buffer, valid while that buffer has not
  // been read into since (names_read is its read count then).
  std::uint16_t name_at[1024] = {};
  int name_count = 0;
  std::uint64_t names_read = 0;
  // Block cache.
  GeoCacheEntry** cache = nullptr;  // kGeoCacheSlots entries, allocated at the first cached read
  std::uint64_t loads = 0;          // stamps handed out so far
  GeoCacheEntry* entries = nullptr;  // every allocated entry
};

// Reads count blocks from block into buf; false with internal 1002 on a short read.
bool geoReadBlocks(GeoIndexContext* ctx, std::int32_t block, std::int32_t count, GeoBlockBuffer* buf);

// Opens the file and reads and checks the header area; 0 or the internal code.
int geoIndexOpen(GeoIndexContext* ctx, const char* path);
void geoIndexClose(GeoIndexContext* ctx);
// Frees the block cache (at close and when the handle is freed).
void geoCacheRelease(GeoIndexContext* ctx);

bool geoSelectSubtable(GeoIndexContext* ctx, int id);
std::int32_t geoSubtableCount(GeoIndexContext* ctx, int id);
// Reads record n of a subtable into buf: the fixed part, then the key and a zero byte. Returns the
// key length, or -1 with the internal code set.
int geoReadRecord(GeoIndexContext* ctx, int id, std::int32_t n, std::uint8_t* buf, std::size_t size);
// Exact or floor key search; the record number or -1.
std::int32_t geoKeySearch(GeoIndexContext* ctx, int id, const char* text, bool floor_mode);

enum GeoLookup { kGeoNotFound = 0, kGeoFound = 1, kGeoNearest = 2 };
// Street-name look-up through the name blocks.
GeoLookup geoStreetLookup(GeoIndexContext* ctx, const char* text, bool partial, GeoStreetSlot* out);

// Entries of the name block of street-name record r (listings and checks): their count, or -1
// with the internal code set; and entry i of it.
int geoNameBlockCount(GeoIndexContext* ctx, std::int32_t r);
bool geoNameBlockEntry(GeoIndexContext* ctx, std::int32_t r, int i, GeoStreetSlot* out);
