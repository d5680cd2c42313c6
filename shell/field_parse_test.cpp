/*
 * Drives the field parsers with typed text and compares the error number, the stored value when
 * the answer is 0, and the field's characters afterwards, on failure as well. Many tests walk a
 * table of cases. The round-trip tests start from stored values, let the formatter write them,
 * parse that text and expect the same back. Dates typed without a year depend on the clock, which
 * reads 2026 unless a test changes it. The last test feeds repeatable pseudo-random bytes to the
 * parsers.
 */
#include "shell/field_parse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "shell/field_test_util.h"

namespace {

using fieldtest::field;
using fieldtest::FieldTest;

// Checks both sides of the century turn: 73 is 2073 and 74 is 1974. 83 and 84 stay in one century,
// though day 1 lies between them.
TEST(FieldYears, TwoDigitYearsReachTheDayNumbers) {
  struct Case {
    int yy, year;
  } cases[] = {{84, 1984}, {99, 1999}, {0, 2000}, {26, 2026}, {73, 2073}, {74, 1974}, {83, 1983}};
  for (const auto& c : cases) EXPECT_EQ(fld_year_of_two_digits(c.yy), c.year) << c.yy;
}

TEST_F(FieldTest, TimeOfDayShapes) {
  // A refused entry keeps what was typed, and an accepted one shows the full form. 24:00 is
  // accepted as 1440, while 24:01 is a minutes error and 25:00 an hours error.
  struct Case {
    const char* typed;
    int rc;
    std::int16_t minutes;
    const char* text;  // field afterwards
  } cases[] = {
      {"930", 0, 570, "09:30"},     {"24:00", 0, 1440, "24:00"}, {"24:01", 783, 0, "24:01"},
      {"25:00", 782, 0, "25:00"},   {"9", 502, 0, "9    "},       {"9:30", 0, 570, "09:30"},
      {"0930", 0, 570, "09:30"},    {":05", 0, 5, "00:05"},       {" 930", 0, 570, "09:30"},
      {"  :05", 0, 5, "00:05"},     {"12:60", 783, 0, "12:60"},   {"99:99", 782, 0, "99:99"},
      {"1:2", 502, 0, "1:2  "},     {"ab:cd", 502, 0, "ab:cd"},   {"12345", 502, 0, "12345"},
      {"00:00", 0, 0, "00:00"},     {"2400", 0, 1440, "24:00"},   {"12:3 ", 502, 0, "12:3 "},
      {"1 30", 502, 0, "1 30 "},    {"-1:30", 502, 0, "-1:30"},   {"", 0, -1, "     "},
  };
  for (const auto& c : cases) {
    std::string f = field(c.typed, 5);
    std::int16_t minutes = 0;
    EXPECT_EQ(fld_parse_hhmm(f.data(), &minutes), c.rc) << c.typed;
    if (c.rc == 0) {
      EXPECT_EQ(minutes, c.minutes) << c.typed;
    }
    EXPECT_EQ(f, c.text) << c.typed;
  }
  // Zero bytes count as blanks.
  char nuls[5] = {'\0', '9', '3', '0', '\0'};
  // The first zero byte is shifted away and the last serves as padding, so this is "930": 9 * 60 +
  // 30 = 570.
  std::int16_t minutes = 0;
  EXPECT_EQ(fld_parse_hhmm(nuls, &minutes), 0);
  EXPECT_EQ(minutes, 570);
  EXPECT_EQ(std::string(nuls, 5), "09:30");
}

TEST_F(FieldTest, TimeOfDayRoundTrip) {
  for (std::int16_t m = 0; m <= kFldMinutesPerDay; ++m) {
    char text[5];
    fld_format_hhmm(m, text);
    const std::string shown(text, 5);
    // -2 is neither a minute of the day nor the -1 of a blank field, so a result that was never
    // written shows up.
    std::int16_t back = -2;
    ASSERT_EQ(fld_parse_hhmm(text, &back), 0) << shown;
    EXPECT_EQ(back, m);
    EXPECT_EQ(std::string(text, 5), shown);
  }
}

struct DateCase {
  const char* typed;
  int rc;
  std::int16_t day;
  const char* text;  // field afterwards
};

void check_dates(const DateCase* cases, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    const DateCase& c = cases[k];
    std::string f = field(c.typed, 8);
    std::int16_t day = 12345;
    EXPECT_EQ(fld_parse_date(f.data(), &day), c.rc) << '"' << c.typed << '"';
    if (c.rc == 0) {
      EXPECT_EQ(day, c.day) << c.typed;
    }
    EXPECT_EQ(f, c.text) << c.typed;
  }
}

TEST_F(FieldTest, DatesMonthFirst) {
  // "0704" takes its year from the clock: 01/15/26 is day 15356 and 4 July is 170 days later,
  // 15526. Day numbers run from -3651 for 01/01/74 to 32767 for 09/16/73, one day before the first
  // refusal. "7/4/9a" fails because the lone 9 is padded to 09 and the 'a' is left over at
  // position 8.
  const DateCase cases[] = {
      {"7/4/96", 0, 4569, "07/04/96"},     {"070496", 0, 4569, "07/04/96"},
      {"0704", 0, 15526, "07/04/26"},      {"07/04", 0, 15526, "07/04/26"},
      {"7/4", 0, 15526, "07/04/26"},       {"7-4-96", 0, 4569, "07/04/96"},
      // The short forms drop the character after their digits.
      {"0704961", 0, 4569, "07/04/96"},    {"070496x", 0, 4569, "07/04/96"},
      {"07041", 0, 15526, "07/04/26"},     {"0704/", 0, 15526, "07/04/26"},
      {"07049612", 510, 0, "07049612"},
      {"7 4 96", 0, 4569, "07/04/96"},     {"  7/4/96", 0, 4569, "07/04/96"},
      {"7//4/96", 0, 4569, "07/04/96"},    {"07/4/96", 0, 4569, "07/04/96"},
      {"7/4/6", 0, 8221, "07/04/06"},      {"01/15/26", 0, 15356, "01/15/26"},
      {"02/29/00", 0, 5904, "02/29/00"},   {"02/29/96", 0, 4443, "02/29/96"},
      {"01/01/00", 0, 5845, "01/01/00"},   {"12/31/99", 0, 5844, "12/31/99"},
      {"01/01/84", 0, 1, "01/01/84"},      {"12/31/83", 0, 0, "12/31/83"},
      {"01/01/74", 0, -3651, "01/01/74"},  {"09/16/73", 0, 32767, "09/16/73"},
      {"", 0, kFldNoDate, "        "},     {"//--/  /", 0, kFldNoDate, "        "},
      // Errors leave the typed text.
      {"02/29/97", 909, 0, "02/29/97"},    {"02/30/96", 908, 0, "02/30/96"},
      {"02/00/97", 909, 0, "02/00/97"},    {"13/01/95", 905, 0, "13/01/95"},
      {"00/10/95", 905, 0, "00/10/95"},    {"04/31/95", 907, 0, "04/31/95"},
      {"01/32/95", 906, 0, "01/32/95"},    {"01/00/95", 906, 0, "01/00/95"},
      {"09/17/73", 510, 0, "09/17/73"},    {"12/31/73", 510, 0, "12/31/73"},
      {"7/", 510, 0, "7/      "},          {"7", 510, 0, "7       "},
      {"7/4/9a", 510, 0, "7/4/9a  "},      {"7/4/996", 510, 0, "7/4/996 "},
      {"ab/cd/ef", 510, 0, "ab/cd/ef"},    {"7.4.96", 510, 0, "7.4.96  "},
      {"/7/4/96", 510, 0, "/7/4/96 "},     {"12345678", 510, 0, "12345678"},
      {"1/2/3/4", 510, 0, "1/2/3/4 "},
  };
  check_dates(cases, std::size(cases));
}

TEST_F(FieldTest, DatesDayFirst) {
  // The typing used in the month-first test now means 7 April: "7/4/96" is 4481, 88 days before
  // the 4569 of 4 July. "01/13/95" now has a month 13.
  const DateCase cases[] = {
      {"7/4/96", 0, 4481, "07/04/96"},   {"070496", 0, 4481, "07/04/96"},
      {"0704", 0, 15438, "07/04/26"},    {"29/02/00", 0, 5904, "29/02/00"},
      {"31/04/95", 907, 0, "31/04/95"},  {"01/13/95", 905, 0, "01/13/95"},
      {"15/01/26", 0, 15356, "15/01/26"},
  };
  fld_settings().date_format = 'D';
  check_dates(cases, std::size(cases));
  // With the format back at 'M', the 'U' edition alone has to give the day-first reading.
  fld_settings().date_format = 'M';
  fld_settings().edition_letter = 'U';
  check_dates(cases, std::size(cases));
}

TEST_F(FieldTest, DatesNeedingAClockThatWasNeverSet) {
  // 1 January 1980 is taken to be an unset clock, so dates without a year are refused with 511 and
  // keep their text. A date with its own year does not need the clock and still parses.
  set_today(1980, 1, 1);
  const DateCase cases[] = {
      {"0704", 511, 0, "0704    "},  {"07/04", 511, 0, "07/04   "},
      {"7/4", 511, 0, "7/4     "},   {"7/4/96", 0, 4569, "07/04/96"},
      {"07041", 511, 0, "07041   "}, {"0704961", 0, 4569, "07/04/96"},
  };
  check_dates(cases, std::size(cases));
}

TEST_F(FieldTest, TodayIsReadOncePerRun) {
  std::string f = field("0704", 8);
  std::int16_t day = 0;
  ASSERT_EQ(fld_parse_date(f.data(), &day), 0);
  EXPECT_EQ(f, "07/04/26");
  // A new year on the clock does not change the year already taken this run.
  dos::set_fixed_time(fieldtest::local_time(2027, 1, 2));
  f = field("0704", 8);
  ASSERT_EQ(fld_parse_date(f.data(), &day), 0);
  EXPECT_EQ(f, "07/04/26");
  // Dropping the cached date is what makes the next parse look at the clock again.
  fld_forget_today();
  f = field("0704", 8);
  ASSERT_EQ(fld_parse_date(f.data(), &day), 0);
  EXPECT_EQ(f, "07/04/27");
}

TEST_F(FieldTest, DatesRoundTripOverTheTypedYears) {
  for (char order : {'M', 'D'}) {
    fld_settings().date_format = order;
    // The counter has to be wider than 16 bits: the last day is 32767, and a 16-bit counter could
    // not go past it to end the loop. The range starts before day 1, so negative day numbers are
    // covered too.
    for (std::int32_t day = fld_day_number_of(1974, 1, 1); day <= kFldLastDay; ++day) {
      char text[8];
      fld_format_date(static_cast<std::int16_t>(day), text);
      const std::string shown(text, 8);
      std::int16_t back = 0;
      // ASSERT stops at the first bad day; the loop covers tens of thousands of them in each
      // order.
      ASSERT_EQ(fld_parse_date(text, &back), 0) << shown;
      ASSERT_EQ(back, day) << shown;
      ASSERT_EQ(std::string(text, 8), shown);
    }
  }
}

struct DurationCase {
  const char* typed;
  std::int16_t width, minimum, maximum;
  int rc;
  std::int16_t minutes;
  const char* text;  // field afterwards
};

TEST_F(FieldTest, Durations) {
  // "75" is read as 75 minutes and no hours, and minutes stop at 59. "546:07" is 546 * 60 + 7 =
  // 32767, the largest that fits. "9999:" fails on width, since "9999:00" needs seven characters
  // in a field of five. With limits that leave zero out, a typed zero gives 508 or 509 but a blank
  // field gives 534.
  const DurationCase cases[] = {
      {"75", 5, 0, 32767, 503, 0, "75   "},          {"-1:30", 5, 0, 32767, 508, 0, "-1:30"},
      {"0", 5, 0, 32767, 0, 0, "     "},             {"130", 5, 0, 32767, 0, 90, " 1:30"},
      {"5", 5, 0, 32767, 0, 5, "  :05"},             {"45", 5, 0, 32767, 0, 45, "  :45"},
      {"2:", 5, 0, 32767, 0, 120, " 2:00"},          {"1:15", 5, 0, 32767, 0, 75, " 1:15"},
      {"  001:15", 8, 0, 32767, 0, 75, "    1:15"},   {"1:60", 5, 0, 32767, 503, 0, "1:60 "},
      {"1:5", 5, 0, 32767, 503, 0, "1:5  "},         {"1 30", 5, 0, 32767, 503, 0, "1 30 "},
      {"1a30", 5, 0, 32767, 503, 0, "1a30 "},        {"1-30", 5, 0, 32767, 503, 0, "1-30 "},
      {"1:3:0", 6, 0, 32767, 503, 0, "1:3:0 "},      {"--130", 6, -999, 999, 503, 0, "--130 "},
      {"", 5, 0, 32767, 0, 0, "     "},              {"", 5, 1, 32767, 534, 0, "     "},
      {"", 5, -100, -1, 534, 0, "     "},            {"-1:30", 5, -600, 600, 0, -90, "-1:30"},
      {"-:30", 5, -600, 600, 0, -30, " -:30"},       {"-0:00", 5, -600, 600, 0, 0, "     "},
      {":00", 5, -600, 600, 0, 0, "     "},          {"000", 5, -600, 600, 0, 0, "     "},
      {"0", 5, 1, 100, 508, 0, "0    "},             {"0", 5, -100, -1, 509, 0, "0    "},
      {"10:01", 5, 0, 600, 509, 0, "10:01"},         {"9999:", 5, 0, 32767, 503, 0, "9999:"},
      {"99999", 5, 0, 32767, 503, 0, "99999"},       {"999:00", 6, 0, 32767, 509, 0, "999:00"},
      {"99999999:00", 12, 0, 32767, 509, 0, "99999999:00 "},
      {"-99999999:00", 12, INT16_MIN, 0, 508, 0, "-99999999:00"},
      {"546:08", 6, 0, 32767, 509, 0, "546:08"},     {"546:07", 6, 0, 32767, 0, 32767, "546:07"},
  };
  for (const auto& c : cases) {
    std::string f = field(c.typed, static_cast<std::size_t>(c.width));
    std::int16_t minutes = 777;
    EXPECT_EQ(fld_parse_time_or_quantity(f.data(), &minutes, c.minimum, c.maximum, c.width), c.rc)
        << '"' << c.typed << '"';
    if (c.rc == 0) {
      EXPECT_EQ(minutes, c.minutes) << c.typed;
    }
    EXPECT_EQ(f, c.text) << c.typed;
  }
}

TEST_F(FieldTest, DurationsRoundTripThroughTheSignedForm) {
  // Steps of 7 run through minute values on both sides of zero, going from -1 to 6 and so passing
  // over 0.
  for (std::int32_t m = -6000; m <= 6000; m += 7) {
    std::string text(7, '#');
    fld_format_signed_hm(static_cast<std::int16_t>(m), text.data(), 7);
    const std::string shown = text;
    std::int16_t back = 1;
    ASSERT_EQ(fld_parse_time_or_quantity(text.data(), &back, INT16_MIN, INT16_MAX, 7), 0) << shown;
    EXPECT_EQ(back, m);
    EXPECT_EQ(text, shown);
  }
}

struct FixedCase {
  const char* typed;
  std::int16_t decimals;
  // Limits are in stored units: with two decimals 100000 stands for 1000.00, which is why "1001"
  // is above the maximum.
  std::int32_t minimum, maximum;
  int rc;
  std::int32_t value;
  const char* text;  // 8-character field afterwards
};

TEST_F(FieldTest, FixedPointNumbers) {
  // "12.500" passes with two decimals because zeros at the end are dropped, while "12.505" has
  // three that count. "1.2.3", "1 2" and "--5" all end in the digit test. "-5" gives 611 against a
  // minimum of 0 and 508 against -4. A blank is refused where the minimum is 1.
  const FixedCase cases[] = {
      {"12", 2, -100000, 100000, 0, 1200, "   12.00"},
      {"12.5", 2, -100000, 100000, 0, 1250, "   12.50"},
      {"12.500", 2, -100000, 100000, 0, 1250, "   12.50"},
      {"12.505", 2, -100000, 100000, 506, 0, "12.505  "},
      {"1.2.3", 2, -100000, 100000, 507, 0, "1.2.3   "},
      {"-5", 2, 0, 100000, 611, 0, "-5      "},
      {"", 2, 1, 100000, 534, 0, "        "},
      {"", 2, 0, 100000, 0, 0, "        "},
      {"  +  7.", 2, -100000, 100000, 0, 700, "    7.00"},
      {"- 3.1", 2, -100000, 100000, 0, -310, "   -3.10"},
      {"007.05", 2, -100000, 100000, 0, 705, "    7.05"},
      {".5", 2, -100000, 100000, 0, 50, "    0.50"},
      {"1e5", 2, -100000, 100000, 507, 0, "1e5     "},
      {"1 2", 2, -100000, 100000, 507, 0, "1 2     "},
      {"--5", 2, -100000, 100000, 507, 0, "--5     "},
      {"1001", 2, -100000, 100000, 509, 0, "1001    "},
      {"-1001", 2, -100000, 100000, 508, 0, "-1001   "},
      {"99999999", 2, -100000, 100000, 509, 0, "99999999"},
      {"-5", 0, -4, 10, 508, 0, "-5      "},
      {"42", 0, 0, 100, 0, 42, "      42"},
      {"0", 2, -100, 100, 0, 0, "        "},
  };
  for (const auto& c : cases) {
    std::string f = field(c.typed, 8);
    std::int32_t value = 777;
    EXPECT_EQ(fld_parse_fixed(f.data(), 8, &value, c.minimum, c.maximum, c.decimals), c.rc)
        << '"' << c.typed << '"';
    if (c.rc == 0) {
      EXPECT_EQ(value, c.value) << c.typed;
    }
    EXPECT_EQ(f, c.text) << c.typed;
  }
  // Far more digits than any number holds are only too large, never an overflow.
  std::string huge = field(std::string(30, '9'), 30);
  std::int32_t value = 0;
  EXPECT_EQ(fld_parse_fixed(huge.data(), 30, &value, INT32_MIN, INT32_MAX, 9), 509);
  huge = "-" + std::string(29, '9');
  EXPECT_EQ(fld_parse_fixed(huge.data(), 30, &value, INT32_MIN, INT32_MAX, 9), 508);
}

TEST_F(FieldTest, FixedPointSixteenBits) {
  struct Case {
    const char* typed;
    int rc;
    std::int16_t value;
    const char* text;
  } cases[] = {
      {"327.67", 0, 32767, "  327.67"}, {"327.68", 509, 0, "327.68  "},
      {"-327.68", 0, INT16_MIN, " -327.68"}, {"-327.69", 509, 0, "-327.69 "},
  };
  for (const auto& c : cases) {
    std::string f = field(c.typed, 8);
    std::int16_t value = 5;
    // The limits passed are wider than 16 bits, so the cases are decided by the 16-bit test. It
    // answers 509 for numbers too low as well.
    EXPECT_EQ(fld_parse_fixed16(f.data(), 8, &value, -1000000, 1000000, 2), c.rc) << c.typed;
    if (c.rc == 0) {
      EXPECT_EQ(value, c.value);
    }
    EXPECT_EQ(f, c.text);
  }
}

TEST_F(FieldTest, FixedPointRoundTrip) {
  const std::int32_t values[] = {1, -1, 5, 99, 100, 12345, -98765, 1000000, -2000000, 99999999};
  for (std::int16_t decimals = 0; decimals <= 4; ++decimals) {
    for (std::int32_t v : values) {
      std::string text(12, '#');
      fld_format_fixed(v, decimals, text.data(), 12);
      const std::string shown = text;
      std::int32_t back = 0;
      ASSERT_EQ(fld_parse_fixed(text.data(), 12, &back, INT32_MIN, INT32_MAX, decimals), 0) << shown;
      EXPECT_EQ(back, v) << shown;
      EXPECT_EQ(text, shown);
    }
  }
}

struct LatLongCase {
  const char* lat_typed;
  const char* lon_typed;
  int rc;
  // In 1/10000 degree, with longitude positive west, so the typed "-0.1278" is stored as 1278.
  std::int32_t lat, lon;
  const char* lat_text;  // fields afterwards
  const char* lon_text;
};

void check_latlong(const LatLongCase* cases, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    const LatLongCase& c = cases[k];
    std::string lat = field(c.lat_typed, 10), lon = field(c.lon_typed, 10);
    std::int32_t la = 777, lo = 777;
    EXPECT_EQ(fld_parse_latlong_pair(lat.data(), lon.data(), &la, &lo), c.rc)
        << '"' << c.lat_typed << "\" \"" << c.lon_typed << '"';
    if (c.rc == 0) {
      EXPECT_EQ(la, c.lat) << c.lat_typed;
      EXPECT_EQ(lo, c.lon) << c.lon_typed;
    }
    EXPECT_EQ(lat, c.lat_text) << c.lat_typed;
    EXPECT_EQ(lon, c.lon_text) << c.lon_typed;
  }
}

TEST_F(FieldTest, CoordinatesInDegrees) {
  // "12:34:56" is 45296 seconds, and times 25 / 9 that is 125822. "179:59:59" makes 1799997, the
  // fraction cut off, stored negative as an east longitude. The limits differ by form: 90.0000 is
  // accepted and 90:00:00 is not. "45" with "181" gives the longitude's error and leaves "45"
  // unformatted.
  const LatLongCase cases[] = {
      {"45:30:00", "", 0, 455000, 0, "   45.5000", "          "},
      {"90:00:00", "", 559, 0, 0, "90:00:00  ", "          "},
      {"90.0000", "", 0, 900000, 0, "   90.0000", "          "},
      {"", "", 0, 0, 0, "          ", "          "},
      {"51.5", "-0.1278", 0, 515000, 1278, "   51.5000", "   -0.1278"},
      {"12:34:56", "1", 0, 125822, -10000, "   12.5822", "    1.0000"},
      {"-12:34:56", "-1", 0, -125822, 10000, "  -12.5822", "   -1.0000"},
      {" - 45:30", "0", 0, -455000, 0, "  -45.5000", "          "},
      {" - 45 30", "0", 507, 0, 0, " - 45 30  ", "0         "},  // no ':' : a plain number
      {"-45:30", "179:59:59", 0, -455000, -1799997, "  -45.5000", "  179.9997"},
      {"0", "-180.0000", 0, 0, 1800000, "          ", " -180.0000"},
      {"45::30", "", 0, 455000, 0, "   45.5000", "          "},
      {"45:30:00:00", "", 596, 0, 0, "45:30:00:0", "          "},
      {"45:123456", "", 596, 0, 0, "45:123456 ", "          "},
      {"45:3a", "", 596, 0, 0, "45:3a     ", "          "},
      {"45:60", "", 559, 0, 0, "45:60     ", "          "},
      {"45:00:60", "", 559, 0, 0, "45:00:60  ", "          "},
      {"90.00001", "", 506, 0, 0, "90.00001  ", "          "},
      {"90.0001", "", 509, 0, 0, "90.0001   ", "          "},
      {"-90.0001", "", 508, 0, 0, "-90.0001  ", "          "},
      {"4x", "", 507, 0, 0, "4x        ", "          "},
      {"45", "180:00:00", 559, 0, 0, "45        ", "180:00:00 "},
      {"45", "181", 509, 0, 0, "45        ", "181       "},
  };
  check_latlong(cases, std::size(cases));
}

TEST_F(FieldTest, CoordinatesRoundTrip) {
  const std::int32_t points[][2] = {{455000, 1278}, {-339000, -1512000}, {1, -1}, {899999, 1799999}};
  for (const auto& p : points) {
    char lat[10], lon[10];
    fld_format_latlong(p[0], p[1], lat, lon);
    const std::string lat_shown(lat, 10), lon_shown(lon, 10);
    std::int32_t la = 0, lo = 0;
    ASSERT_EQ(fld_parse_latlong_pair(lat, lon, &la, &lo), 0) << lat_shown << lon_shown;
    EXPECT_EQ(la, p[0]);
    EXPECT_EQ(lo, p[1]);
    EXPECT_EQ(std::string(lat, 10), lat_shown);
    EXPECT_EQ(std::string(lon, 10), lon_shown);
  }
}

TEST_F(FieldTest, GridReferencesTyped) {
  use_grid();
  const LatLongCase cases[] = {
      {"", "12.5", 0, 0, 0, "          ", "          "},
      {"IA123456", "", 678, 0, 0, "IA123456  ", "          "},
      {"SV00000", "", 678, 0, 0, "SV00000   ", "          "},
      {"SV0000000", "", 678, 0, 0, "SV0000000 ", "          "},
      {"S1000000", "", 678, 0, 0, "S1000000  ", "          "},
      {"  sv0000a0", "", 678, 0, 0, "SV0000A0  ", "          "},
      {"SV 000000", "", 678, 0, 0, "SV 000000 ", "          "},
  };
  check_latlong(cases, std::size(cases));

  // 400 km west and 100 km north of the true origin (2 degrees west, 49 degrees north).
  std::string lat = field("  sv000000", 10), lon = field("junk", 10);
  std::int32_t la = 0, lo = 0;
  ASSERT_EQ(fld_parse_latlong_pair(lat.data(), lon.data(), &la, &lo), 0);
  // A reference, not a copy: the second parse below is expected to show through it.
  const fieldtest::OffsetCall& call = fieldtest::last_offset();
  EXPECT_EQ(call.lon, 20000);
  EXPECT_EQ(call.lat, 490000);
  EXPECT_EQ(static_cast<std::uint32_t>(call.packed), (1000u << 16) | 0xF060u);  // north 1000, east -4000
  // 1000 * 36000 / 4001 in whole numbers is 8997, so 100 km north is about 0.9 degree and la is
  // 498997.
  EXPECT_EQ(la, 490000 + 1000 * 36000 / 4001);
  EXPECT_GT(lo, 20000);  // stored positive west
  EXPECT_EQ(lat, "SV000000  ");
  EXPECT_EQ(lon, "          ");

  // The true origin itself: no offset. It lies south of where references are shown.
  lat = field("XE000000", 10);
  ASSERT_EQ(fld_parse_latlong_pair(lat.data(), lon.data(), &la, &lo), 0);
  // X and E give an east of 0 + 4000 - 4000 and a north of -5000 + 4000 + 1000, both 0.
  EXPECT_EQ(call.packed, 0);
  EXPECT_EQ(la, 490000);
  EXPECT_EQ(lo, 20000);
  EXPECT_EQ(lat, "          ");

  // Without the geometry a reference cannot be placed.
  fld_settings().grid = FldGridServices{};
  lat = field("SV000000", 10);
  EXPECT_EQ(fld_parse_latlong_pair(lat.data(), lon.data(), &la, &lo), 678);
}

TEST_F(FieldTest, GridReferencesRoundTrip) {
  use_grid();
  // Some references sit on the edge of a square, such as NN000000 and TF999999, where a small
  // error on the way to degrees and back would move the text into the neighbouring square.
  const char* refs[] = {"SV000000", "NT250750", "TQ300800", "HU400100", "SD123456", "NN000000",
                        "TF999999", "SW470250", "HY450100", "NC999999", "SZ010990", "TV550970"};
  for (const char* ref : refs) {
    std::string lat = field(ref, 10), lon = field("", 10);
    std::int32_t la = 0, lo = 0;
    ASSERT_EQ(fld_parse_latlong_pair(lat.data(), lon.data(), &la, &lo), 0) << ref;
    EXPECT_EQ(lat, field(ref, 10)) << ref << " at " << la << "," << lo;
  }
}

TEST_F(FieldTest, Ids) {
  // Accepted or not, the text comes back upper-cased and left-justified. A blank inside is kept, a
  // wholly blank ID gives 526, and a byte above 0x7F is refused.
  struct Case {
    const char* typed;
    int rc;
    const char* text;
  } cases[] = {
      {" ab-1", 0, "AB-1    "},       {"A+B", 526, "A+B     "},     {"", 526, "        "},
      {"a b", 0, "A B     "},         {"\\#@$%*-_", 0, "\\#@$%*-_"}, {"x./", 0, "X./     "},
      {"\x82", 526, "\x82       "},   {"  z9", 0, "Z9      "},    {"A,B", 526, "A,B     "},
  };
  for (const auto& c : cases) {
    std::string f = field(c.typed, 8);
    EXPECT_EQ(fld_check_id(f.data(), 8), c.rc) << c.typed;
    EXPECT_EQ(f, c.text) << c.typed;
  }
}

TEST_F(FieldTest, FileNames) {
  // The field is ten wide, which leaves room for a name of nine characters to be refused. A blank
  // inside a name is an error, unlike in an ID.
  struct Case {
    const char* typed;
    int rc;
    const char* text;
  } cases[] = {
      {"route1", 0, "ROUTE1    "},     {" week1", 0, "WEEK1     "},   {"", 534, "          "},
      {"A.B", 613, "A.B       "},      {"ABCDEFGHI", 613, "ABCDEFGHI "}, {"AB CD", 613, "AB CD     "},
      {"C:AB", 613, "C:AB      "},     {"$&@!%`'(", 0, "$&@!%`'(  "}, {"(){}^~-", 0, "(){}^~-   "},
      {"\\AB", 613, "\\AB       "},    {"ABCDEFGH", 0, "ABCDEFGH  "},
  };
  for (const auto& c : cases) {
    std::string f = field(c.typed, 10);
    EXPECT_EQ(fld_check_filename(f.data(), 10), c.rc) << c.typed;
    EXPECT_EQ(f, c.text) << c.typed;
  }
}

// Maps drive X to a temporary directory and makes it the current drive, so the directory check has
// a real tree to look in.
class FieldDirectoryTest : public FieldTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first and taken down last, so the drive exists only while the
    // base set-up is in force.
    FieldTest::SetUp();
    dir_.mkdir("SUB");
    dir_.mkdir("EMPTY");
    dir_.write("F.TXT", "x");
    ASSERT_TRUE(dos::set_drive('X', dir_.path()));
    ASSERT_TRUE(dos::set_current_drive('X'));
  }
  void TearDown() override {
    // X stops being the current drive before it is removed.
    dos::set_current_drive('C');
    dos::remove_drive('X');
    FieldTest::TearDown();
  }
  dos::testing::TempDir dir_;
};

TEST_F(FieldDirectoryTest, Directories) {
  // The text changes only where the path starts with a backslash and gains the drive. X:\EMPTY
  // counts as existing though nothing was put in it, a file used as a directory gives 3, and drive
  // Q, which is not there, gives 15.
  struct Case {
    const char* path;
    int rc;
    const char* after;
  } cases[] = {
      {"X:", 0, "X:"},             {"x:\\", 0, "x:\\"},           {"Q:", 15, "Q:"},
      {"1:", -1, "1:"},            {"", -1, ""},                  {"X:\\SUB", 0, "X:\\SUB"},
      {"X:\\SUB\\", 0, "X:\\SUB\\"}, {"x:\\sub", 0, "x:\\sub"},   {"X:\\NOPE", 3, "X:\\NOPE"},
      {"\\SUB", 0, "X:\\SUB"},     {"\\", 0, "X:\\"},             {"X:\\EMPTY", 0, "X:\\EMPTY"},
      {"X:\\F.TXT", 3, "X:\\F.TXT"}, {"SUB", 0, "SUB"},
  };
  for (const auto& c : cases) {
    char path[32] = {};
    std::strncpy(path, c.path, sizeof path - 1);
    EXPECT_EQ(fld_check_directory(path, sizeof path), c.rc) << c.path;
    EXPECT_STREQ(path, c.after) << c.path;
  }
  // No room to put the drive in front, or no terminator inside the buffer: refused, untouched.
  char tight[6] = "\\SUB";
  // Four characters, two for the drive and the terminator make 7, one more than the buffer holds.
  EXPECT_EQ(fld_check_directory(tight, sizeof tight), -1);
  EXPECT_STREQ(tight, "\\SUB");
  char unterminated[4] = {'X', ':', '\\', 'S'};
  EXPECT_EQ(fld_check_directory(unterminated, sizeof unterminated), -1);
  EXPECT_EQ(fld_check_directory(nullptr, 10), -1);
}

// Any bytes at all in any field: an answer from the parser's list, no overflow, no stray write.
TEST_F(FieldTest, HostileFieldsGiveTheirErrors) {
  use_grid();
  // A fixed seed makes each run use the same bytes, so a failure can be repeated. The generator
  // wraps in unsigned arithmetic, which is well defined, and hands out bits 16 to 23.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<char>((seed >> 16) & 0xFF);
  };
  const char alphabet[] = "0123456789:/-. +9";
  for (int round = 0; round < 4000; ++round) {
    char buf[40];
    const bool tame = round % 2 == 0;
    // Even rounds pick from characters the parsers know, which get further into them; odd rounds
    // take any byte. The cast to unsigned keeps the index from going negative, and 17 is the
    // length of the alphabet without its terminator.
    for (char& c : buf) c = tame ? alphabet[static_cast<unsigned char>(next()) % 17] : next();
    char guard[44];
    std::memcpy(guard, buf, 40);
    std::memset(guard + 40, '#', 4);  // bytes past every field must stay
    std::int16_t m16 = 0;
    std::int32_t a = 0, b = 0;
    // The first four fields lie end to end: 0 to 4, 5 to 12, 13 to 21 and 22 to 39. The later
    // calls go over the same bytes again, as the earlier parsers left them.
    const int r1 = fld_parse_hhmm(guard, &m16);
    EXPECT_TRUE(r1 == 0 || r1 == 502 || r1 == 782 || r1 == 783);
    const int r2 = fld_parse_date(guard + 5, &m16);
    // 511 is not in the list, because the clock is set here.
    EXPECT_TRUE(r2 == 0 || r2 == 510 || (r2 >= 905 && r2 <= 909)) << r2;
    const int r3 = fld_parse_time_or_quantity(guard + 13, &m16, -600, 600, 9);
    EXPECT_TRUE(r3 == 0 || r3 == 503 || r3 == 508 || r3 == 509 || r3 == 534);
    const int r4 = fld_parse_fixed(guard + 22, 18, &a, -5000, 5000, 3);
    EXPECT_TRUE(r4 == 0 || (r4 >= 506 && r4 <= 509) || r4 == 534 || r4 == 611);
    fld_settings().edition_letter = round % 3 == 0 ? 'U' : ' ';
    const int r5 = fld_parse_latlong_pair(guard, guard + 10, &a, &b);
    EXPECT_TRUE(r5 == 0 || (r5 >= 506 && r5 <= 509) || r5 == 559 || r5 == 596 || r5 == 678) << r5;
    // The second call runs only when the first did not give 0, and finds the field already
    // rewritten; the answer must still be 526.
    EXPECT_TRUE(fld_check_id(guard + 20, 20) == 0 || fld_check_id(guard + 20, 20) == 526);
    const int r6 = fld_check_filename(guard + 30, 10);
    EXPECT_TRUE(r6 == 0 || r6 == 534 || r6 == 613);
    EXPECT_EQ(std::string(guard + 40, 4), "####");
  }
}

}  // namespace
