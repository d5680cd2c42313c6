/*
 * Checks the field formatters against tables of inputs and exact expected texts, with the limits
 * of each range among the rows. Buffers are often filled with '#' first, so a byte the formatter
 * fails to write shows up in the comparison. Dates get a second check against a separately written
 * calendar, day by day. Tests that depend on the date order, the edition letter or the grid
 * geometry set them through fld_settings or the fixture before formatting.
 */
#include "shell/field_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/field_test_util.h"

namespace {

using fieldtest::FieldTest;

// The eight characters have no terminator, so the string is built with an explicit length.
std::string date_text(std::int16_t day) {
  char out[8];
  fld_format_date(day, out);
  return std::string(out, 8);
}

// The calendar of the old formatter, 4-year cycles counted from 1900, as an independent check
// of the day arithmetic over the years it covers (1900..2099; 2000 is a leap year there too).
std::string cycle_date_text(std::int32_t day, bool day_first) {
  // Days before each month in a plain year; the leap day is added separately from March on.
  static constexpr int kBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  // Day -30679 gives 0, which is 1 January 1900.
  std::int32_t n = day + 30680 - 1;  // days since 1 January 1900
  std::int32_t year = 1900;
  // 1900 itself has 365 days; every later cycle starts with a leap year.
  if (n >= 365) {
    n -= 365;
    year = 1901;
    // Cycles of 1461 days from 1901: three plain years, then a leap year.
    year += 4 * (n / 1461);
    n %= 1461;
    // Stops after three plain years, so day 1460 of a cycle leaves 365 and stays in the fourth
    // year as its 31 December.
    for (int k = 0; k < 3 && n >= 365; ++k) {
      n -= 365;
      ++year;
    }
  }
  const bool leap = year % 4 == 0 && year != 1900;
  // Walks back from December to the last month that starts on or before day n. Months count from 0
  // here, so 2 is March.
  int month = 11;
  while (month > 0 && n < kBefore[month] + (leap && month >= 2 ? 1 : 0)) --month;
  const int dom = n - kBefore[month] - (leap && month >= 2 ? 1 : 0) + 1;
  char buf[40];
  if (day_first)
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", dom, month + 1, year % 100);
  else
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", month + 1, dom, year % 100);
  return buf;
}

// The rows around the two century years differ on purpose: -30621 and -30620 go from 28 February
// straight to 1 March in 1900, while 5904 is 29 February 2000.
TEST_F(FieldTest, DatesFromDayNumbers) {
  struct Case {
    std::int16_t day;
    const char* month_first;
    const char* day_first;
  } cases[] = {
      {1, "01/01/84", "01/01/84"},       {0, "12/31/83", "31/12/83"},
      {4569, "07/04/96", "04/07/96"},    {-30679, "01/01/00", "01/01/00"},
      {4443, "02/29/96", "29/02/96"},    {4444, "03/01/96", "01/03/96"},
      {-30620, "03/01/00", "01/03/00"},  {-30621, "02/28/00", "28/02/00"},
      {5845, "01/01/00", "01/01/00"},    {5904, "02/29/00", "29/02/00"},
      {15415, "03/15/26", "15/03/26"},   {32767, "09/16/73", "16/09/73"},
      {-32767, "04/14/94", "14/04/94"},  {kFldNoDate, "        ", "        "},
  };
  for (const auto& c : cases) EXPECT_EQ(date_text(c.day), c.month_first) << c.day;
  fld_settings().date_format = 'D';
  for (const auto& c : cases) EXPECT_EQ(date_text(c.day), c.day_first) << c.day;
  fld_settings().date_format = 'M';
  // With the format byte back at 'M', the edition letter alone must turn the order to day first.
  fld_settings().edition_letter = 'U';
  for (const auto& c : cases) EXPECT_EQ(date_text(c.day), c.day_first) << c.day;
}

TEST_F(FieldTest, DatesAgreeWithTheCycleCalendarFrom1900) {
  // The counter is wider than a day number, so it can step past 32767 and end the loop. The start
  // is 1 January 1900, the first day the cycle calendar knows.
  for (std::int32_t day = -30679; day <= kFldLastDay; ++day) {
    const auto d = static_cast<std::int16_t>(day);
    fld_settings().date_format = 'M';
    ASSERT_EQ(date_text(d), cycle_date_text(day, false)) << day;
    fld_settings().date_format = 'D';
    ASSERT_EQ(date_text(d), cycle_date_text(day, true)) << day;
  }
}

// Covers both sides of each limit: 1440 is still shown as "24:00", 1441 and -1 are blank.
TEST_F(FieldTest, TimeOfDay) {
  struct Case {
    std::int16_t minutes;
    const char* text;
  } cases[] = {{570, "09:30"}, {0, "00:00"},     {1440, "24:00"}, {1439, "23:59"},
               {1441, "     "}, {-1, "     "},   {INT16_MIN, "     "}, {INT16_MAX, "     "}};
  for (const auto& c : cases) {
    char out[5];
    fld_format_hhmm(c.minutes, out);
    EXPECT_EQ(std::string(out, 5), c.text) << c.minutes;
  }
}

// Hours that do not fit lose their high digits: 6000 minutes in width 5 show "00:00". INT32_MIN is
// 35791394 hours and 8 minutes, which checks that the minutes' sign is dropped while the hours
// keep theirs.
TEST_F(FieldTest, HoursAndMinutesUnsigned) {
  struct Case {
    std::int32_t minutes;
    std::int16_t width;
    const char* text;
  } cases[] = {
      {45, 6, "   :45"},   {90, 6, "  1:30"},     {0, 6, "      "},   {1439, 8, "   23:59"},
      {6000, 6, "100:00"}, {6000, 5, "00:00"},    {-90, 6, " -1:30"}, {600000, 8, "10000:00"},
      {5, 3, ":05"},       {INT32_MIN, 12, "-35791394:08"},
  };
  for (const auto& c : cases) {
    std::string out(static_cast<std::size_t>(c.width), '#');
    fld_format_minutes_hm(c.minutes, out.data(), c.width);
    EXPECT_EQ(out, c.text) << c.minutes << " in " << c.width;
  }
}

// Unlike the unsigned form, a value that does not fit becomes all stars: -59 needs four places for
// "-:59" and fails in three.
TEST_F(FieldTest, HoursAndMinutesSigned) {
  struct Case {
    std::int16_t minutes;
    std::int16_t width;
    const char* text;
  } cases[] = {
      {6000, 5, "*****"},   {-30, 6, "  -:30"},       {90, 6, "  1:30"},    {0, 6, "      "},
      {59, 3, ":59"},       {-59, 3, "***"},          {-59, 4, "-:59"},     {5999, 6, "99:59"},
      {INT16_MIN, 8, "-546:08"}, {INT16_MIN, 6, "******"}, {INT16_MAX, 6, "546:07"},
  };
  for (const auto& c : cases) {
    std::string out(static_cast<std::size_t>(c.width), '#');
    fld_format_signed_hm(c.minutes, out.data(), c.width);
    std::string want = c.text;
    // Pads the expected text on the left to the field width, so a row may leave out leading
    // blanks. A text longer than its width would make the count wrap.
    want.insert(0, static_cast<std::size_t>(c.width) - want.size(), ' ');
    EXPECT_EQ(out, want) << c.minutes << " in " << c.width;
  }
}

// The rows pin the rules that the other formatters rely on: zero is blank, digits and signs beyond
// the width are cut off on the left, and a negative count of decimals acts as none.
TEST_F(FieldTest, FixedPoint) {
  struct Case {
    std::int32_t value;
    std::int16_t decimals;
    std::int16_t width;
    const char* text;
  } cases[] = {
      {123456, 2, 8, " 1234.56"},   {123456, 2, 5, "34.56"},      {-5, 1, 5, " -0.5"},
      {0, 2, 6, "      "},        {5, 2, 6, "  0.05"},          {-5, 2, 4, "0.05"},
      {50, 4, 8, "  0.0050"},      {7, 0, 3, "  7"},             {1000, 0, 3, "000"},
      {-1000, 0, 5, "-1000"},      {-1000, 0, 4, "1000"},        {1200, 2, 8, "   12.00"},
      {INT32_MIN, 0, 12, " -2147483648"}, {INT32_MAX, 4, 12, " 214748.3647"},
      {455000, 4, 10, "   45.5000"}, {-1278, 4, 10, "   -0.1278"}, {3, -2, 4, "   3"},
      {-123, 0, 3, "123"},        {50, 1, 4, " 5.0"},           {7, 9, 5, "00007"},
  };
  for (const auto& c : cases) {
    std::string out(static_cast<std::size_t>(c.width), '#');
    fld_format_fixed(c.value, c.decimals, out.data(), c.width);
    EXPECT_EQ(out, c.text) << c.value << " with " << c.decimals << " in " << c.width;
  }
  // A field of no width is left alone.
  char untouched = '#';
  fld_format_fixed(5, 0, &untouched, 0);
  EXPECT_EQ(untouched, '#');
}

// Only the low digits survive, as in 12345 to "345", and the sign is dropped. INT16_MIN has a
// magnitude of 32768, which must come out whole.
TEST_F(FieldTest, ZeroPadded) {
  struct Case {
    std::int16_t value;
    std::int16_t digits;
    const char* text;
  } cases[] = {{5, 3, "005"}, {-42, 3, "042"}, {12345, 3, "345"}, {INT16_MIN, 5, "32768"},
               {0, 2, "00"},  {7, 1, "7"}};
  for (const auto& c : cases) {
    std::string out(static_cast<std::size_t>(c.digits), '#');
    fld_format_zero_padded(c.value, out.data(), c.digits);
    EXPECT_EQ(out, c.text) << c.value;
  }
}

// Both coordinates zero blank the pair, while a single zero blanks only its own text. INT32_MIN is
// negated to 2147483647, and its text 214748.3647 loses the leading 2 in ten places.
TEST_F(FieldTest, LatLongInDegrees) {
  struct Case {
    std::int32_t lat, lon;
    const char* lat_text;
    const char* lon_text;
  } cases[] = {
      {455000, 1278, "   45.5000", "   -0.1278"},
      {0, 0, "          ", "          "},
      {0, 20000, "          ", "   -2.0000"},
      {-339000, -1512000, "  -33.9000", "  151.2000"},
      {900000, -1800000, "   90.0000", "  180.0000"},
      {1, INT32_MIN, "    0.0001", "14748.3647"},
  };
  for (const auto& c : cases) {
    char lat[10], lon[10];
    std::memset(lat, '#', 10);
    std::memset(lon, '#', 10);
    fld_format_latlong(c.lat, c.lon, lat, lon);
    EXPECT_EQ(std::string(lat, 10), c.lat_text) << c.lat << "," << c.lon;
    EXPECT_EQ(std::string(lon, 10), c.lon_text) << c.lat << "," << c.lon;
  }
}

TEST_F(FieldTest, GridReferencesFromPoints) {
  // Gives the settings a distance function; without one every reference would be blank.
  use_grid();
  struct Case {
    std::int32_t lat, lon;
    const char* text;
  } cases[] = {
      {494000, 20000, "          "},   // south of 49.5 degrees
      {0, 0, "          "},
      {520000, -20001, "          "},  // more than 2 degrees east
      {495000, 20000, "XE000556  "},
      {700000, 20000, "VV000000  "},   // off the grid: the marker square
  };
  for (const auto& c : cases) {
    char lat[10], lon[10];
    std::memset(lat, '#', 10);
    std::memset(lon, '#', 10);
    fld_format_latlong(c.lat, c.lon, lat, lon);
    EXPECT_EQ(std::string(lat, 10), c.text) << c.lat << "," << c.lon;
    EXPECT_EQ(std::string(lon, 10), "          ");
  }
  // 100 km north and 400 km west of the true origin, placed by the map's own offset.
  std::int32_t sv_lon = 0, sv_lat = 0;
  // The packed word holds 1000 in its high half and 0xF060, which is -4000 as a signed 16-bit
  // value, in its low half: 100 km north and 400 km west. Easting 10000 and northing 5000 are the
  // south-west corner of square SV.
  fieldtest::km_offset(20000, 490000, static_cast<std::int32_t>((1000u << 16) | 0xF060u), &sv_lon,
                       &sv_lat);
  char sv[10], sv_rest[10];
  fld_format_latlong(sv_lat, sv_lon, sv, sv_rest);
  EXPECT_EQ(std::string(sv, 10), "SV000000  ");
  // Without the geometry nothing can be placed on the grid.
  fld_settings().grid = FldGridServices{};
  char lat[10], lon[10];
  fld_format_latlong(520000, 10000, lat, lon);
  EXPECT_EQ(std::string(lat, 10), "          ");
}

// Days at or below zero test the correction of negative remainders. Day -6 has remainder 0 and
// needs none, while INT16_MIN has -2 and becomes 5, "FRI"; the no-date value gets no special
// treatment here.
TEST_F(FieldTest, Weekdays) {
  struct Case {
    std::int16_t day;
    const char* name;
    std::int16_t sunday_index, monday_index;
    const char* mixed;
  } cases[] = {
      {1, "SUN", 0, 6, "Sun"},     {2, "MON", 1, 0, "Mon"},      {0, "SAT", 6, 5, "Sat"},
      {15415, "SUN", 0, 6, "Sun"}, {4569, "THU", 4, 3, "Thu"},   {INT16_MIN, "FRI", 5, 4, "Fri"},
      {INT16_MAX, "SAT", 6, 5, "Sat"}, {-6, "SUN", 0, 6, "Sun"},
  };
  for (const auto& c : cases) {
    char name[3];
    EXPECT_EQ(fld_weekday_name(c.day, name), c.sunday_index) << c.day;
    EXPECT_EQ(std::string(name, 3), c.name) << c.day;
    EXPECT_EQ(fld_weekday_index(c.day), c.monday_index) << c.day;
    char mixed[5] = "####";
    fld_weekday_name_mixed(c.day, mixed);
    // The '#' at byte 3 would show up here if the formatter did not write its own zero.
    EXPECT_STREQ(mixed, c.mixed);
    EXPECT_EQ(mixed[4], '\0');
  }
}

// Codes match only with the letter first and the blank second, so " N" stays as it is, and so does
// "ES" with its letters swapped.
TEST_F(FieldTest, OppositeDirections) {
  struct Case {
    const char* code;
    const char* opposite;
  } cases[] = {{"NE", "SW"}, {"SW", "NE"}, {"W ", "E "}, {"E ", "W "}, {"N ", "S "},
               {"S ", "N "}, {"SE", "NW"}, {"NW", "SE"}, {"  ", "  "}, {"XY", "XY"},
               {" N", " N"}, {"ES", "ES"}};
  for (const auto& c : cases) {
    // Copied into a writable pair, because the function changes its argument in place.
    char code[2] = {c.code[0], c.code[1]};
    fld_opposite_direction(code);
    EXPECT_EQ(std::string(code, 2), c.opposite) << c.code;
  }
}

// Negative values show that the bytes come from the bit pattern: INT16_MIN gives 0x80 and 0x00.
TEST_F(FieldTest, BigEndianWord) {
  struct Case {
    std::int16_t value;
    std::uint8_t hi, lo;
  } cases[] = {{0x1234, 0x12, 0x34}, {-1, 0xFF, 0xFF}, {INT16_MIN, 0x80, 0x00}, {1, 0, 1}};
  for (const auto& c : cases) {
    std::uint8_t out[2];
    txt_put_u16_be(c.value, out);
    EXPECT_EQ(out[0], c.hi);
    EXPECT_EQ(out[1], c.lo);
  }
}

TEST_F(FieldTest, NowInTheCurrentOrder) {
  set_today(2026, 3, 5, 7, 8, 9);
  char date[8], time[8];
  txt_now_date_time(date, time);
  EXPECT_EQ(std::string(date, 8), "03/05/26");
  EXPECT_EQ(std::string(time, 8), "07:08:09");
  // The order is looked up on each call, so the change shows at once with the same clock.
  fld_settings().date_format = 'D';
  txt_now_date_time(date, time);
  EXPECT_EQ(std::string(date, 8), "05/03/26");
  set_today(1999, 12, 31, 23, 59, 58);
  txt_now_date_time(date, time);
  EXPECT_EQ(std::string(date, 8), "31/12/99");
  EXPECT_EQ(std::string(time, 8), "23:59:58");
}

// The limits are asymmetric: the magnitude of INT32_MIN is one more than INT32_MAX. fld_neg32
// therefore clamps, while fld_abs32 returns an unsigned value that holds it exactly.
TEST(FieldArithmetic, SaturationAndSentinels) {
  EXPECT_EQ(fld_sat16(40000), kFldInt16Max);
  EXPECT_EQ(fld_sat16(-40000), INT16_MIN);
  EXPECT_EQ(fld_sat16(-5), -5);
  EXPECT_EQ(fld_sat32(std::int64_t{1} << 40), INT32_MAX);
  EXPECT_EQ(fld_neg32(INT32_MIN), INT32_MAX);
  EXPECT_EQ(fld_neg32(7), -7);
  EXPECT_EQ(fld_abs32(INT32_MIN), 2147483648u);
  EXPECT_EQ(kFldNoDate, static_cast<std::int16_t>(0x8000));
  EXPECT_EQ(kFldNoTime, -1);
}

}  // namespace
