// Writer of Kart geocoding index files, for the index builder of kvtool and for tests: it lays
// out the header area with its subtables, the name blocks and the street records in piece chains
// exactly as the reader expects them, ordering every name by the index collation.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Codes of one segment, as texts of the name tables ("" for none).
struct GeoWriterSegment {
  std::string prefix, suffix;
  std::string city[2], zip[2], state[2];  // first side, second side
};

// One pass of the address stream: the address number at each point the pass walks, in walk order
// (-1 for a point passed without a number). Numbers must not fall along the walk.
struct GeoWriterPass {
  std::uint16_t sides = 0xC000;  // 0x4000 first side, 0x8000 second, 0xC000 both
  std::uint8_t mode = 6;         // parity mode
  bool backward = false;         // walk from the last point down to point 0
  std::vector<std::int32_t> numbers;
};

struct GeoWriterRecord {
  std::vector<std::int32_t> x, y;         // shape points
  std::vector<GeoWriterSegment> segments;  // one per segment (points - 1), or one for all
  std::vector<GeoWriterPass> passes;
};

class GeoIndexWriter {
 public:
  explicit GeoIndexWriter(int convention = 10, int type = 1) : convention_(convention), type_(type) {}
  // Adds a record under a street name (the name as the index holds it: the parsed name text).
  void add_record(const std::string& street, const GeoWriterRecord& record);
  // Names that must be in a table even when no segment uses them.
  void add_name(int table, const std::string& text);
  // Writes the file; false with a message on failure.
  bool write(const std::string& path, std::string* error) const;
  // Code of a text in a table as written (record number), -1 when absent.
  int code(int table, const std::string& text) const;

 private:
  std::vector<std::string> sorted_table(int table) const;
  int convention_, type_;
  std::map<std::string, std::vector<GeoWriterRecord>> streets_;
  std::map<int, std::vector<std::string>> names_;
};

// Encodes one record's data (header fields and streams) with the codes resolved by lookup.
std::vector<std::uint8_t> geoEncodeRecord(const GeoWriterRecord& record,
                                          int (*lookup)(const void* ctx, int table, const std::string& text),
                                          const void* ctx);
