// The input is one stream. It is decoded group by group, as every map reader walks it, once
// from a cleared record and once from a record full of bytes a previous stream could have left.
// The input is copied into a buffer of exactly its size so that a read past it is caught.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "geocode/street_record.h"

namespace {

void walk(StreetRecord& r, const std::vector<std::uint8_t>& bytes) {
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* end = p + bytes.size();
  while (p < end) {
    const std::uint16_t g = gcd_decode_street_record(r, p, end);
    const int length = g & kGroupLengthMask;
    if (length == 0) {
      if (g != 0) std::abort();  // no flags without a group
      break;
    }
    if (length > end - p) std::abort();
    p += length;
    // A key rebuilt from a name holds only letters, digits and blanks.
    if (g & kGroupHadName)
      for (char c : r.name_key)
        if (!(c == ' ' || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  StreetRecord r;
  gcd_clear_street_record(r);
  walk(r, bytes);
  std::memset(&r, 0xA5, sizeof r);
  walk(r, bytes);
  return 0;
}
