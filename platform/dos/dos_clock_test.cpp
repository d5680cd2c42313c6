/*
 * Checks the packed DOS date and time forms against worked values, then the clock readings under a
 * fixed time. Both tests build their host times through the local-time helper, because the
 * functions under test give local wall-clock fields. The second test clears its fixed time with
 * nullopt once the readings are done, so that the setting is not left behind for later tests.
 */
#include "platform/dos/dos_clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// With tm_isdst at -1, mktime works out itself whether daylight saving applied on that day, so the
// hour given here is the wall-clock hour.
std::time_t local(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// A date packs as years since 1980, month and day, so 1980-01-01 is 0 << 9 | 1 << 5 | 1 = 0x0021.
TEST(DosClock, PackedForms) {
  struct Case {
    int y, mo, d, h, mi, s;
    std::uint16_t date, time;
  } cases[] = {
      {1980, 1, 1, 0, 0, 0, 0x0021, 0x0000},
      {1995, 9, 29, 13, 45, 31, 0x1F3D, 0x6DAF},
      {2026, 12, 22, 23, 59, 59, static_cast<std::uint16_t>(46 << 9 | 12 << 5 | 22),
       static_cast<std::uint16_t>(23 << 11 | 59 << 5 | 29)},
      {2107, 12, 31, 12, 0, 0, 0xFF9F, 0x6000},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(dos::pack_date(k.y, k.mo, k.d), k.date) << k.y;
    EXPECT_EQ(dos::pack_time(k.h, k.mi, k.s), k.time) << k.y;
    const dos::DosDate d = dos::unpack_date(k.date);
    EXPECT_EQ(d.year, k.y);
    EXPECT_EQ(d.month, k.mo);
    EXPECT_EQ(d.day, k.d);
    const dos::DosTime t = dos::unpack_time(k.time);
    EXPECT_EQ(t.hour, k.h);
    EXPECT_EQ(t.minute, k.mi);
    // Seconds are held in units of two, so 31 packs as 15 and comes back as 30.
    EXPECT_EQ(t.second, k.s / 2 * 2);
    std::uint16_t pd, pt;
    dos::pack_timestamp(local(k.y, k.mo, k.d, k.h, k.mi, k.s), pd, pt);
    EXPECT_EQ(pd, k.date);
    EXPECT_EQ(pt, k.time);
  }
  // Outside what the packed date can hold: the nearest end.
  EXPECT_EQ(dos::pack_date(1979, 6, 1), dos::pack_date(1980, 1, 1));
  EXPECT_EQ(dos::pack_date(2200, 6, 1), dos::pack_date(2107, 12, 31));
  std::uint16_t pd, pt;
  // Before 1980 the time is clamped along with the date: 10:00 becomes midnight.
  dos::pack_timestamp(local(1975, 3, 1, 10, 0, 0), pd, pt);
  EXPECT_EQ(pd, 0x0021);
  EXPECT_EQ(pt, 0);
}

TEST(DosClock, FixedClockAndTicks) {
  dos::set_fixed_time(local(1995, 9, 29, 13, 45, 31));
  const dos::DosDate d = dos::get_date();
  EXPECT_EQ(d.year, 1995);
  EXPECT_EQ(d.month, 9);
  EXPECT_EQ(d.day, 29);
  EXPECT_EQ(d.weekday, 5);  // a Friday
  const dos::DosTime t = dos::get_time();
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(t.minute, 45);
  EXPECT_EQ(t.second, 31);
  EXPECT_EQ(t.hundredths, 0);
  EXPECT_EQ(dos::tick_count(), dos::ticks_for_seconds(13 * 3600 + 45 * 60 + 31));
  dos::set_fixed_time(std::nullopt);

  EXPECT_EQ(dos::ticks_for_seconds(0), 0u);
  // Ticks are cut down to whole ones at about 18.2 a second.
  EXPECT_EQ(dos::ticks_for_seconds(1), 18u);
  EXPECT_EQ(dos::ticks_for_seconds(3600), 65543u);
  EXPECT_EQ(dos::ticks_for_seconds(86399.99), 1573039u);
}

}  // namespace
