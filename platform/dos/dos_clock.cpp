/*
 * Supplies the date, time of day and tick count in local time, and converts to and from the packed
 * directory forms. Current-time queries all read through local_now, so a fixed time in dos_state()
 * holds them at the same moment. The packing functions work only on their arguments.
 */
#include "platform/dos/dos_clock.h"

#include <sys/time.h>

#include <algorithm>
#include <cmath>

#include "platform/dos/dos_state.h"

namespace dos {

namespace {

// Now as local broken-down time plus the microseconds of the current second.
std::tm local_now(long& microseconds) {
  std::time_t t;
  microseconds = 0;
  if (dos_state().fixed_time) {
    t = *dos_state().fixed_time;
  } else {
    timeval tv{};
    ::gettimeofday(&tv, nullptr);
    t = tv.tv_sec;
    microseconds = tv.tv_usec;
  }
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return tm;
}

}  // namespace

DosDate get_date() {
  long us;
  const std::tm tm = local_now(us);
  return DosDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday};
}

DosTime get_time() {
  long us;
  const std::tm tm = local_now(us);
  // A leap second can make tm_sec 60, which is held at 59. Hundredths are cut, not rounded: 987654
  // microseconds give 98.
  return DosTime{tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59), static_cast<int>(us / 10000)};
}

std::uint16_t pack_date(int year, int month, int day) {
  if (year < 1980) return static_cast<std::uint16_t>(1 << 5 | 1);
  if (year > 2107) return static_cast<std::uint16_t>(127 << 9 | 12 << 5 | 31);
  // The masks keep an oversized month or day out of its neighbour's bits. 15 March 2024 packs as
  // 44, 3 and 15, giving 0x586F.
  return static_cast<std::uint16_t>((year - 1980) << 9 | (month & 0x0F) << 5 | (day & 0x1F));
}

// Odd seconds are lost: 13:45:31 packs as 0x6DAF and unpacks as 13:45:30.
std::uint16_t pack_time(int hour, int minute, int second) {
  return static_cast<std::uint16_t>((hour & 0x1F) << 11 | (minute & 0x3F) << 5 |
                                    ((second / 2) & 0x1F));
}

DosDate unpack_date(std::uint16_t p) {
  return DosDate{1980 + (p >> 9), (p >> 5) & 0x0F, p & 0x1F, 0};
}

DosTime unpack_time(std::uint16_t p) {
  return DosTime{p >> 11, (p >> 5) & 0x3F, (p & 0x1F) * 2, 0};
}

void pack_timestamp(std::time_t t, std::uint16_t& date, std::uint16_t& time) {
  std::tm tm{};
  ::localtime_r(&t, &tm);
  const int year = tm.tm_year + 1900;
  // pack_date would limit the date alone, so the time is set here too, giving the first or last
  // moment the packed form can hold.
  if (year < 1980) {
    date = pack_date(1980, 1, 1);
    time = 0;
  } else if (year > 2107) {
    date = pack_date(2107, 12, 31);
    time = pack_time(23, 59, 58);
  } else {
    date = pack_date(year, tm.tm_mon + 1, tm.tm_mday);
    time = pack_time(tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59));
  }
}

std::uint32_t ticks_for_seconds(double s) {
  // The BIOS timer runs at 1193182 Hz divided by 65536.
  if (!(s > 0)) return 0;
  const double ticks = std::floor(s * 1193182.0 / 65536.0);
  // The formula reaches 1573042 just before midnight; the cap keeps the count below the 1573040 of
  // a full day.
  return static_cast<std::uint32_t>(std::min(ticks, 1573039.0));
}

std::uint32_t tick_count() {
  long us;
  const std::tm tm = local_now(us);
  const double s = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + us / 1e6;
  return ticks_for_seconds(s);
}

void set_fixed_time(std::optional<std::time_t> t) { dos_state().fixed_time = t; }

}  // namespace dos
