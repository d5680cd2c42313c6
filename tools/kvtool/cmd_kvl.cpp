// kvtool kvl: the program's own street map files.
//   kvl build IN.osm[.gz] CODE OUTDIR [--made-up-numbers] [--zip N]
//                                       CODE.KVL and KVBND.LIB from an OpenStreetMap extract;
//                                       the options give streets without addresses made-up
//                                       house numbers and blocks without a postcode ZIP N
//   kvl dump FILE                       every record of a map file, group by group
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "geocode/street_record.h"
#include "mapview/kvl_files.h"
#include "records/kf.h"
#include "tools/kvtool/kvtool.h"
#include "tools/kvtool/map/kvl_build.h"
#include "tools/kvtool/map/osm_address.h"
#include "tools/kvtool/map/osm_reader.h"

namespace {

int build(const std::string& in, const std::string& code, const std::string& out_dir, const kvl::AddressOptions& options) {
  // With an error code passed in, the test does not throw; a path that cannot be examined simply
  // counts as no directory.
  std::error_code ec;
  if (!std::filesystem::is_directory(out_dir, ec)) return kvtool::fail(out_dir + " is not a directory");
  osm::Data data;
  std::string error;
  if (!osm::read(in, data, error)) return kvtool::fail(error);
  kvl::Built built;
  if (!kvl::build(data, code, out_dir, built, error, options)) return kvtool::fail(error);
  long streets = 0, highways = 0, borders = 0;
  // The segments of both output files lie in one list. Layers 'c' and 'a' are counted for the map
  // file, and whatever is left counts as a border.
  for (const kvl::StoredSegment& s : built.segments) {
    if (s.layer == 'c') ++streets;
    else if (s.layer == 'a') ++highways;
    else ++borders;
  }
  // The upper-case copy serves the printed summary; kvl::build above was given the code as typed.
  std::string upper = code;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  long places = 0, cities = 0, majors = 0;
  for (const kvl::StoredPoint& p : built.points) {
    if (p.kind == kCellPlace) ++places;
    else if (p.kind == kCellCity) ++cities;
    else ++majors;
  }
  std::printf("%s.KVL: %d records, %ld bytes: %ld street and %ld highway segments, %ld places, %ld cities, "
              "%ld major cities, %zu street and %zu city index entries\n",
              upper.c_str(), built.map_records, built.map_bytes, streets, highways, places, cities, majors,
              built.street_keys.size(), built.city_keys.size());
  std::printf("%s: %d records, %ld bytes: %ld border segments\n", kBoundaryFileName, built.boundary_records,
              built.boundary_bytes, borders);
  return 0;
}

// The field has a fixed width and need not end in a NUL, so its length is passed in. Trailing
// blanks go, and an all-blank field gives an empty string.
std::string text(const char* p, int n) {
  std::string s(p, static_cast<std::size_t>(n));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Prints one decoded group under the key of its record. The two flag columns show J and N when
// their bits are set in g and a dash otherwise. The class is cast so that values above 127 do not
// print as negative.
void print_group(const char* key, int key_len, std::uint16_t g, const StreetRecord& r) {
  std::printf("%.*s %c%c %-20s %d,%d %d,%d type %d dir %d/%d class %d\n", key_len, key,
              (g & kGroupJumped) ? 'J' : '-', (g & kGroupHadName) ? 'N' : '-', text(r.name_text, 20).c_str(),
              r.start_lat, r.start_lon, r.end_lat, r.end_lon, r.street_type, r.prefix_dir, r.suffix_dir,
              static_cast<unsigned char>(r.feature_class));
}

// Reads the records in file order and decodes each by the kind in its first byte. The order
// matters, because the decoding state in r passes from one record to the next.
int dump(const std::string& path) {
  KeyedFile* f = kf_open_host(path.c_str(), kKfReadOnly);
  if (f == nullptr) return kvtool::fail("cannot open " + path + " as a keyed file");
  static std::uint8_t record[kKfMaxRecord];
  std::int16_t length = kf_seek(f, record, 0, 0);
  if (length > 0) length = kf_copy_current(f, record, sizeof record);
  StreetRecord r;
  // Gives the first cell record a defined base to be decoded against.
  gcd_clear_street_record(r);
  long records = 0, groups = 0;
  while (length > 0) {
    ++records;
    const char kind = static_cast<char>(record[0]);
    const char* key = reinterpret_cast<const char*>(record);
    // A major city holds a plain StreetRecord after its key, not coded groups. It is copied into
    // its own variable, which leaves r undisturbed for the cells that follow. A record too short
    // for this falls through to the "# record" line.
    if (kind == kMajorCity && length >= kMajorCityRecordSize) {
      StreetRecord m;
      std::memcpy(&m, record + kMajorCityKeyLength, sizeof m);
      // There is no group word here, so 0 is passed and both flag columns show dashes.
      print_group("g", 1, 0, m);
      ++groups;
    } else if (kind == kIndexStreet || kind == kIndexCity || kind == kCellHighway || kind == kCellStreet ||
               kind == kCellPlace || kind == kCellCity) {
      const bool index = kind == kIndexStreet || kind == kIndexCity;
      // The groups start after the record's fixed part, whose size differs between index and cell
      // records.
      const int at = index ? kIndexStreamOffset : kCellStreamOffset;
      if (index) gcd_clear_street_record(r);  // index blocks are coded against a cleared record
      const std::uint8_t* p = record + at;
      const std::uint8_t* end = record + length;
      while (p < end) {
        // Each group is decoded over the values the one before left in r, so no group can be
        // skipped or taken out of order. The result packs the group's length in bytes together
        // with the flag bits.
        const std::uint16_t g = gcd_decode_street_record(r, p, end);
        // A length of zero would leave p where it is and loop for ever, so it ends the record.
        if ((g & kGroupLengthMask) == 0) break;
        print_group(key, index ? kIndexKeyLength : kCellKeyLength, g, r);
        ++groups;
        // The flags share the word with the length and must be masked off before p moves on.
        p += g & kGroupLengthMask;
      }
    } else {
      // The key byte is printed as a number since it need not be a printable character.
      std::printf("# record of %d bytes with key byte %d\n", length, record[0]);
    }
    length = kf_next(f, record, sizeof record, 0);
  }
  const bool damaged = length < 0 || kf_error_state(f) != 0;
  kf_close(f);
  // The totals come out even for a damaged file, and show how far the walk got.
  std::printf("# %ld records, %ld groups\n", records, groups);
  if (damaged) return kvtool::fail(path + " is damaged after " + std::to_string(records) + " record(s)");
  return 0;
}

int run(const kvtool::Args& args) {
  if (args.size() >= 4 && args[0] == "build") {
    kvl::AddressOptions options;
    // The first four arguments are fixed, so options start at index 4 and may come in either
    // order. A repeated --zip overrides the earlier one.
    for (std::size_t i = 4; i < args.size(); ++i) {
      if (args[i] == "--made-up-numbers") {
        options.made_up_numbers = true;
      } else if (args[i] == "--zip" && i + 1 < args.size()) {
        // The ++i takes the value along with its option. A --zip standing last has no value and
        // ends up as an unknown option. A result of 0 marks text that gives no postcode.
        options.fallback_zip = osm::postcode_digits(args[++i]);
        if (options.fallback_zip == 0) return kvtool::fail("--zip takes a postcode of one to five digits");
      } else {
        return kvtool::fail("kvl build: unknown option " + args[i]);
      }
    }
    return build(args[1], args[2], args[3], options);
  }
  if (args.size() == 2 && args[0] == "dump") return dump(args[1]);
  return kvtool::fail("usage: kvl build IN.osm.gz CODE OUTDIR [--made-up-numbers] [--zip N] | kvl dump FILE");
}

}  // namespace

KVTOOL_GROUP(kvl, "kvl",
             "kvl build IN.osm.gz CODE OUTDIR    own street map files CODE.KVL and KVBND.LIB from an\n"
             "  [--made-up-numbers] [--zip N]    OpenStreetMap extract (made-up house numbers on streets\n"
             "                                   without addresses; ZIP N where no postcode is known)\n"
             "kvl dump FILE                      every record of a map file, group by group",
             run);
