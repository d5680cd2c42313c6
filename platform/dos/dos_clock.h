// DOS clock services: date and time broken down and in the packed forms the directory uses,
// and the BIOS tick count.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace dos {

struct DosDate {
  int year = 1980, month = 1, day = 1;
  int weekday = 0;  // 0 Sunday .. 6 Saturday
};
struct DosTime {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

DosDate get_date();
DosTime get_time();

// Packed forms: date (year - 1980) << 9 | month << 5 | day; time hour << 11 | minute << 5 |
// second / 2. Years outside 1980..2107 are held at the nearest end of that range, since the
// packed date cannot hold them.
std::uint16_t pack_date(int year, int month, int day);
std::uint16_t pack_time(int hour, int minute, int second);
DosDate unpack_date(std::uint16_t packed);  // weekday left 0
DosTime unpack_time(std::uint16_t packed);
// Local date and time of a host time stamp in packed form.
void pack_timestamp(std::time_t t, std::uint16_t& date, std::uint16_t& time);

// BIOS timer ticks since midnight (about 18.2 a second, 1573040 a day).
std::uint32_t tick_count();
std::uint32_t ticks_for_seconds(double seconds_since_midnight);

// Fixes the clock at a host time stamp (tests and scripted runs); empty gives the host clock.
void set_fixed_time(std::optional<std::time_t> t);

}  // namespace dos
