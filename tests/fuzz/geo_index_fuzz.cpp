// The input is a whole geocoding index file. It is opened as the desk opens one, its names are
// listed block by block and a few streets, cross streets and cities are set and searched, so
// that every reader of the file sees the damaged bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "geocode/geo_api.h"
#include "geocode/geo_index.h"

namespace {

const std::string& scratch() {
  static const std::string path = [] {
    char tmpl[] = "/tmp/geo_index_fuzzXXXXXX";
    int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    return std::string(tmpl);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(scratch().c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  GeoHandle* g = geoInit();
  geoOpenIndex(g, scratch().c_str());
  if (geoStatus(g) == 0) {
    GeoIndexContext* ctx = g->index;
    GeoStreetSlot slot;
    for (std::int32_t r = 0; r < geoSubtableCount(ctx, kGeoSubStreets) && r < 64; ++r) {
      int n = geoNameBlockCount(ctx, r);
      for (int i = 0; i < n && i < 64; ++i)
        if (!geoNameBlockEntry(ctx, r, i, &slot)) break;
    }
    for (std::uint32_t options : {0xC000u, 0xC000u | kGeoPartialNames | kGeoGeometric | kGeoInterpolate}) {
      GeoHandle* s = geoNewSearch(g, 150);
      geoSetOptions(s, options | kGeoPrefixWild | kGeoSuffixWild | kGeoCityWild);
      char street[] = "N MAIN ST", cross[] = "ELM ST", city[] = "SPRINGFIELD";
      geoSetNumber(s, "1234");
      geoSetStreet(s, street);
      geoSetCrossStreet(s, cross);
      geoSetCity(s, city);
      geoSearch(s);
      char buf[100];
      std::int32_t y, x;
      for (int k = 0; k < geoMatchCount(s); ++k) {
        geoMatchStreet(s, k, buf, sizeof buf);
        geoMatchCity(s, k, buf, sizeof buf);
        geoMatchPosition(s, k, &y, &x);
      }
      geoSort(s, 4);
      geoFreeSearch(s);
    }
  }
  if (geoFree(g) != nullptr) std::abort();
  return 0;
}
