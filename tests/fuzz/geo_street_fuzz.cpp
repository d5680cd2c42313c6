// The input is a typed street text. It is set as the street and the cross street of a search
// over a small index written once, through the convention's preparation and the street-name
// parser, and searched.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "geocode/geo_api.h"
#include "geocode/geo_convention.h"
#include "geocode/geo_index.h"
#include "geocode/geo_writer.h"

namespace {

GeoHandle* index_handle() {
  static GeoHandle* g = [] {
    char tmpl[] = "/tmp/geo_street_fuzzXXXXXX";
    int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    GeoIndexWriter w;
    GeoWriterRecord r;
    r.x = {0, 500, 1000};
    r.y = {0, 0, 0};
    // Built in place: GCC 12 at -O3 takes an assignment into a fresh segment's short strings for
    // a read of uninitialized bytes.
    r.segments = {GeoWriterSegment{.prefix = "N", .suffix = "ST"}};
    r.passes = {GeoWriterPass{0xC000, 6, false, {1, 101, 201}}};
    for (const char* name : {"MAIN", "21ST", "DE LA VINA", "101", "AVENUE OF THE AMERICAS"}) w.add_record(name, r);
    std::string error;
    if (!w.write(tmpl, &error)) std::abort();
    GeoHandle* h = geoInit();
    geoOpenIndex(h, tmpl);
    if (geoStatus(h) != 0) std::abort();
    return h;
  }();
  return g;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, std::strlen(text.c_str()));
  GeoHandle* s = geoNewSearch(index_handle(), 150);
  geoSetOptions(s, 0xC000 | kGeoPrefixWild | kGeoSuffixWild | (size % 2 ? std::uint32_t{kGeoPartialNames} : 0u));
  std::string a = text, b = text;
  geoSetStreet(s, a.data());
  geoSetCrossStreet(s, b.data());
  geoSearch(s);
  // The parse alone, with every buffer exactly as long as the convention allows.
  GeoConventionMethods m;
  geoBindConvention(&m, 10);
  char prepared[kGeoPartLength], buffers[10][kGeoPartLength];
  GeoStreetParse p;
  geoBindParse(&p, buffers);
  m.prepare(text.c_str(), prepared, sizeof prepared);
  if (std::strlen(prepared) >= kGeoPartLength) std::abort();
  m.parse(prepared, &p);
  for (char* t : p.text)
    if (std::strlen(t) >= kGeoPartLength) std::abort();
  geoFreeSearch(s);
  return 0;
}
