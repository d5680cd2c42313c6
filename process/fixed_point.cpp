#include "process/fixed_point.h"

#include <cstring>

void fld_format_fixed(std::int32_t value, std::int16_t decimals, char* out, std::int16_t width) {
  if (width <= 0) return;
  std::memset(out, ' ', static_cast<std::size_t>(width));
  if (value == 0) return;
  const std::int32_t places = decimals > 0 ? decimals : 0;
  // The magnitude as unsigned: the most negative value has no 32-bit positive.
  std::uint32_t rest = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  std::int32_t pos = width - 1;
  std::int32_t written = 0;
  std::int32_t digits = 0;
  bool point = false;
  while (pos >= 0) {
    if (places > 0 && !point && digits == places) {
      out[pos--] = '.';
      point = true;
      ++written;
      continue;
    }
    // Keep going past the value's own digits until one digit stands before the point.
    if (rest == 0 && !(places > 0 && written < places + 2)) break;
    out[pos--] = static_cast<char>('0' + rest % 10);
    rest /= 10;
    ++digits;
    ++written;
  }
  if (value < 0 && pos >= 0) out[pos] = '-';
}
