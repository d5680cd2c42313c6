// kvtool idx: Kart geocoding index files.
//   idx build IN.osm[.gz] CODE OUTDIR      CODE.IDX, CITY.IOX and CITYINDX.IOX from an extract
//   idx dump FILE                          header, subtables and one line per street record
//   idx geocode FILE "NUMBER STREET[@CROSS]" [--city C] [--zip Z] [--state S]
// Texts are taken and printed as UTF-8; the index holds ISO 8859-1.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "geocode/geo_api.h"
#include "geocode/geo_convention.h"
#include "geocode/geo_index.h"
#include "geocode/geo_record.h"
#include "geocode/geo_search.h"
#include "tools/kvtool/kvtool.h"
#include "tools/kvtool/map/idx_build.h"
#include "tools/kvtool/map/osm_reader.h"

namespace {

std::string out(const std::string& latin1) { return idx::latin1_to_utf8(latin1); }

int build(const std::string& in, const std::string& code, const std::string& out_dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(out_dir, ec)) return kvtool::fail(out_dir + " is not a directory");
  osm::Data data;
  std::string error;
  if (!osm::read(in, data, error)) return kvtool::fail(error);
  idx::Built built;
  if (!idx::build(data, code, out_dir, built, error)) return kvtool::fail(error);
  std::printf("%s: %zu streets, %ld records, %ld segments; CITY.IOX and CITYINDX.IOX: %zu places\n",
              built.index_path.c_str(), built.streets.size(), built.records, built.segments, built.places.size());
  return 0;
}

struct Open {
  GeoHandle* g = geoInit();
  ~Open() { geoFree(g); }
};

std::string record_key(GeoIndexContext* ctx, int table, std::int32_t n) {
  std::uint8_t buf[512];
  if (geoReadRecord(ctx, table, n, buf, sizeof buf) < 0) return "?";
  return reinterpret_cast<const char*>(buf + ctx->selected.fixed_length());
}

int dump(const std::string& path) {
  Open o;
  geoOpenIndex(o.g, path.c_str());
  char text[80];
  if (geoStatus(o.g) != 0) return kvtool::fail(path + ": " + geoErrorText(geoStatus(o.g), text, sizeof text));
  GeoIndexContext* ctx = o.g->index;
  std::printf("version %u type %u header blocks %u directory %u subtables %u convention %u %s width %d\n", ctx->version,
              ctx->type, ctx->header_blocks, ctx->dir_offset, ctx->subtable_count, ctx->convention,
              geoConventionName(ctx->convention), ctx->width);
  const struct {
    int id;
    const char* name;
  } tables[] = {{kGeoSubPrefix, "prefix"}, {kGeoSubSuffix, "suffix"}, {kGeoSubZip, "zip"},
                {kGeoSubCity, "city"},     {kGeoSubState, "state"},  {kGeoSubStreets, "street names"}};
  for (const auto& t : tables) {
    std::int32_t n = geoSubtableCount(ctx, t.id);
    std::printf("subtable %d %s: %d records\n", t.id, t.name, n);
    if (t.id == kGeoSubStreets) continue;
    for (std::int32_t i = 0; i < n; ++i) std::printf("  %d \"%s\"\n", i, out(record_key(ctx, t.id, i)).c_str());
  }
  long streets = 0, records = 0;
  GeoStreetCursor cur;
  GeoStreetSlot slot;
  for (std::int32_t r = 0; r < geoSubtableCount(ctx, kGeoSubStreets); ++r) {
    int n = geoNameBlockCount(ctx, r);
    if (n < 0) return kvtool::fail(path + ": name block " + std::to_string(r) + " cannot be read");
    for (int i = 0; i < n; ++i) {
      if (!geoNameBlockEntry(ctx, r, i, &slot)) return kvtool::fail(path + ": name block entry cannot be read");
      std::string name = slot.name;
      ++streets;
      geoCursorInit(&cur, ctx, &slot, name.c_str(), ctx->work, &ctx->halves[1]);
      int k = 0;
      while (geoCursorNextBatch(&cur, false)) {
        while (geoCursorNextRecord(&cur)) {
          const GeoSegmentRecord& rec = cur.rec;
          std::int32_t x = 0, y = 0;
          geoRecordPoints(rec, 0, 1, 0, &x);
          geoRecordPoints(rec, 0, 1, 1, &y);
          std::int32_t a = 0, b = 0, za = 0, zb = 0, pre = 0, suf = 0;
          geoRecordCodes(rec, 0, kGeoFieldCity, &a, &b);
          geoRecordCodes(rec, 0, kGeoFieldZip, &za, &zb);
          geoRecordCode(rec, 0, kGeoFieldPrefix, &pre);
          geoRecordCode(rec, 0, kGeoFieldSuffix, &suf);
          std::printf("%s #%d: %d points from %.6f,%.6f prefix %d suffix %d city %d/%d zip %d/%d address %s\n",
                      out(name).c_str(), k++, rec.points(), idx::to_degrees(y), idx::to_degrees(x), pre, suf, a, b, za, zb,
                      rec.field[kGeoFieldAddress] ? "yes" : "no");
          ++records;
        }
      }
      if (cur.state == 5) return kvtool::fail(path + ": street " + out(name) + " cannot be read (" + std::to_string(cur.status) + ")");
    }
  }
  std::printf("# %ld streets, %ld records\n", streets, records);
  return 0;
}

// The index holds its city, ZIP and state names in capitals (a small à would not even collate
// as its capital): a typed name takes the form the street text takes from its convention.
std::string capitals(const std::string& utf8) {
  char buf[80];
  geoPrepareText(idx::utf8_to_latin1(utf8).c_str(), buf, sizeof buf);
  return buf;
}

int geocode(const kvtool::Args& a) {
  std::string path = a[1], query = idx::utf8_to_latin1(a[2]);
  std::string city, zip, state;
  for (std::size_t i = 3; i + 1 < a.size(); i += 2) {
    if (a[i] == "--city") city = capitals(a[i + 1]);
    else if (a[i] == "--zip") zip = capitals(a[i + 1]);
    else if (a[i] == "--state") state = capitals(a[i + 1]);
    else return kvtool::fail("unknown option " + a[i]);
  }
  if ((a.size() - 3) % 2 != 0) return kvtool::fail("an option lacks its value");
  std::size_t p = 0;
  while (p < query.size() && query[p] == ' ') ++p;
  std::size_t digits = p;
  while (digits < query.size() && query[digits] >= '0' && query[digits] <= '9') ++digits;
  // The number is a word of its own: "5TH AVE" is an ordinal street typed without a number.
  if (digits < query.size() && query[digits] != ' ' && query[digits] != '\t' && query[digits] != '@') digits = p;
  std::string number = query.substr(p, digits - p);
  std::string rest = query.substr(digits);
  std::string street = rest, cross;
  if (std::size_t at = rest.find('@'); at != std::string::npos) {
    street = rest.substr(0, at);
    cross = rest.substr(at + 1);
  }
  Open o;
  char text[80];
  geoOpenIndex(o.g, path.c_str());
  if (geoStatus(o.g) != 0) return kvtool::fail(path + ": " + geoErrorText(geoStatus(o.g), text, sizeof text));
  GeoHandle* s = geoNewSearch(o.g, 150);
  // The desk's own defaults: prefix and suffix WILD; city, ZIP and state WILD so that a name given
  // here narrows the search and an unknown one only warns.
  geoSetOptions(s, 0xC000 | kGeoPrefixWild | kGeoSuffixWild | kGeoCityWild | kGeoZipWild | kGeoStateWild | kGeoInterpolate);
  int warning = 0;
  auto note = [&] {
    if (geoStatus(s) != 0 && warning == 0) warning = geoStatus(s);
  };
  geoSetNumber(s, number.c_str());
  note();
  geoSetStreet(s, street.data());
  note();
  geoSetCrossStreet(s, cross.data());
  note();
  if (!city.empty()) geoSetCity(s, city.data()), note();
  if (!zip.empty()) geoSetZip(s, zip.data()), note();
  if (!state.empty()) geoSetState(s, state.data()), note();
  geoSearch(s);
  int status = geoStatus(s);
  static const char* const kinds[] = {"", "address", "intersection", "street"};
  for (int n = 0; n < geoMatchCount(s); ++n) {
    char range[40], st[100], xs[100], c[100];
    std::int32_t y = 0, x = 0;
    geoMatchPosition(s, n, &y, &x);
    std::uint32_t flags = geoMatchFlags(s, n);
    int score = __builtin_popcount(flags & 0xFE);
    int type = geoMatchType(s, n);
    std::printf("%s score %d side %d range \"%s\" street \"%s\" cross \"%s\" city \"%s\" %.6f %.6f\n",
                kinds[type >= 1 && type <= 3 ? type : 0], score, geoMatchSide(s, n),
                geoMatchRange(s, n, range, sizeof range), out(geoMatchStreet(s, n, st, sizeof st)).c_str(),
                out(geoMatchCrossStreet(s, n, xs, sizeof xs)).c_str(), out(geoMatchCity(s, n, c, sizeof c)).c_str(),
                idx::to_degrees(y), idx::to_degrees(x));
  }
  // A search left without a street because a setter refused it reports that refusal, not the
  // search's "not enough information".
  if (status == 28 && warning > 0) status = warning;
  if (status == 0 && warning != 0) status = warning;
  // A warning carries the text of its code; a success has no text to show.
  if (status == 0)
    std::printf("status 0\n");
  else
    std::printf("status %d %s\n", status, geoErrorText(status < 0 ? -status : status, text, sizeof text));
  geoFreeSearch(s);
  return status > 0 ? 1 : 0;
}

int run(const kvtool::Args& a) {
  if (a.size() == 4 && a[0] == "build") return build(a[1], a[2], a[3]);
  if (a.size() == 2 && a[0] == "dump") return dump(a[1]);
  if (a.size() >= 3 && a[0] == "geocode") return geocode(a);
  return kvtool::fail("usage: idx build IN.osm.gz CODE OUTDIR | idx dump FILE | idx geocode FILE \"NUMBER STREET[@CROSS]\" "
                      "[--city C] [--zip Z] [--state S]");
}

}  // namespace

KVTOOL_GROUP(idx, "idx",
             "idx build IN.osm.gz CODE OUTDIR    Kart geocoding index CODE.IDX with CITY.IOX and\n"
             "                                   CITYINDX.IOX from an OpenStreetMap extract\n"
             "idx dump FILE                      header, subtables and one line per street record\n"
             "idx geocode FILE \"NUMBER STREET[@CROSS]\" [--city C] [--zip Z] [--state S]\n"
             "                                   candidates of an address, UTF-8 in and out",
             run);
