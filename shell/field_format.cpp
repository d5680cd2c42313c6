/*
 * Writes dates, times, durations, coordinates and compass codes as fixed-width text into the
 * caller's buffers. Dates pass through two inverse calendar conversions, days_from_civil and
 * civil_from_days, shifted by kDayZero. The one settings object behind fld_settings steers the
 * output: edition letter and date format choose the date order, and the edition letter also
 * chooses between degrees and a grid reference. Several formatters blank their output first, so an
 * early return leaves an empty field.
 */
#include "shell/field_format.h"

#include <cstring>

#include "platform/dos/dos_clock.h"

namespace {

// Days from 1 March of year 0 style civil arithmetic (proleptic Gregorian), widened to 64 bits
// so no argument a caller can pass overflows. Returns days since 1 January 1970.
std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // January and February belong to the previous year here, which puts the leap day at the very end
  // of a year.
  y -= m <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are shifted to get the floor: -1 gives era
  // -1 and year 399 of that era.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Months count from March as 0. The term (153 * month + 2) / 5 is the number of days before the
  // month: 0 for March, 31 for April, 61 for May.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 days lie between 1 March of year 0 and 1
  // January 1970.
  return era * 146097 + doe - 719468;
}

// Undoes days_from_civil step by step: era, day of era, year of era, then month and day counted
// from March.
void civil_from_days(std::int64_t z, std::int32_t* year, std::int32_t* month, std::int32_t* day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // The leap days are taken out before dividing by 365. Day 1460 of an era, a 29 February, gives
  // 1459 / 365 = 3 and so stays in year 3 instead of starting year 4.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  // Month indexes 10 and 11 are January and February, which belong to the next calendar year; the
  // year below gets its 1 back for them.
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<std::int32_t>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  *month = static_cast<std::int32_t>(m);
  *day = static_cast<std::int32_t>(d);
}

// Day 1 is 1 January 1984.
const std::int64_t kDayZero = days_from_civil(1984, 1, 1) - 1;

// Writes the last two digits of v, which must not be negative: 7 gives "07" and 100 gives "00".
void put2(char* out, std::int32_t v) {
  out[0] = static_cast<char>('0' + (v / 10) % 10);
  out[1] = static_cast<char>('0' + v % 10);
}

constexpr char kWeekdayNames[] = "SUNMONTUEWEDTHUFRISAT";
// Five rows of five letters from north to south, without I. Column c and row r, counted from the
// south-west, sit at index c + 5 * (4 - r).
constexpr char kGridLetters[] = "ABCDEFGHJKLMNOPQRSTUVWXYZ";
// Blank pair first, then N/S, E/W, NE/SW, SE/NW side by side.
constexpr char kDirections[] = "  N S E W NESWSENW";

// The grid's true origin, longitude positive west, 1/10000 degree.
constexpr std::int32_t kGridOriginLon = 20000;
constexpr std::int32_t kGridOriginLat = 490000;
// Grid references are shown only north of this latitude and west of 2 degrees east.
constexpr std::int32_t kGridSouthLimit = 495000;
constexpr std::int32_t kGridEastLimit = -20000;
// The false origin puts the true origin at 1400 km east and 400 km north, in 100 m units.
constexpr std::int32_t kGridFalseEast = 14000;
constexpr std::int32_t kGridFalseNorth = 4000;
// Five squares of 500 km each way, in 100 m units.
constexpr std::int32_t kGridSpan = 25000;

void blank(char* out, std::int32_t width) {
  if (width > 0) std::memset(out, ' ', static_cast<std::size_t>(width));
}

void format_grid_reference(std::int32_t lat, std::int32_t lon, char* out) {
  const FldGridServices& g = fld_settings().grid;
  if (g.distance == nullptr) return;  // no geometry: nothing can be shown
  if (lat == 0 && lon == 0) return;
  if (lon < kGridEastLimit || lat < kGridSouthLimit) return;
  const std::int32_t d_north = g.distance(kGridOriginLon, kGridOriginLat, kGridOriginLon, lat);
  // The distance has no sign, so the side of the origin on which the point lies decides between
  // adding and subtracting.
  const std::int32_t n = lat >= kGridOriginLat ? kGridFalseNorth + d_north : kGridFalseNorth - d_north;
  // The east-west distance is taken along the middle latitude of the point and the origin.
  const std::int32_t mid = static_cast<std::int32_t>((std::int64_t{lat} + kGridOriginLat) / 2);
  const std::int32_t d_east = g.distance(kGridOriginLon, mid, lon, mid);
  std::int32_t e = lon > kGridOriginLon ? kGridFalseEast - d_east : kGridFalseEast + d_east;
  std::int32_t nn = n;
  if (nn < 0 || nn >= kGridSpan || e < 0 || e >= kGridSpan) {
    // Off the grid: the south-west corner stands in as the marker.
    nn = 0;
    e = 0;
  }
  // The first letter is the 500 km square, the second the 100 km square within it. Easting 14000
  // and northing 4556 give index 2 + 5 * 4 = 22, 'X', then 4 + 5 * 0 = 4, 'E'; the digits are the
  // remainders 000 and 556.
  out[0] = kGridLetters[e / 5000 + 5 * (4 - nn / 5000)];
  out[1] = kGridLetters[(e % 5000) / 1000 + 5 * (4 - (nn % 5000) / 1000)];
  fld_format_zero_padded(static_cast<std::int16_t>(e % 1000), out + 2, 3);
  fld_format_zero_padded(static_cast<std::int16_t>(nn % 1000), out + 5, 3);
}

}  // namespace

FieldSettings& fld_settings() {
  static FieldSettings settings;
  return settings;
}

bool fld_day_first() {
  const FieldSettings& s = fld_settings();
  return s.edition_letter == 'U' || s.date_format == 'D';
}

void fld_forget_today() { fld_settings().today_known = false; }

std::int32_t fld_day_number_of(std::int32_t year, std::int32_t month, std::int32_t day) {
  // The sum is made in 64 bits and clamped, so a far-off year gives a 32-bit limit and not a
  // wrapped day number.
  return fld_sat32(days_from_civil(year, month, day) - kDayZero);
}

void fld_date_of_day(std::int16_t day_number, std::int32_t* year, std::int32_t* month,
                     std::int32_t* day) {
  civil_from_days(kDayZero + day_number, year, month, day);
}

void fld_format_date(std::int16_t day_number, char* out8) {
  if (day_number == kFldNoDate) {
    blank(out8, 8);
    return;
  }
  std::int32_t y = 0, m = 0, d = 0;
  fld_date_of_day(day_number, &y, &m, &d);
  // Every day number lies in 1894..2073, so the year is never negative.
  const std::int32_t yy = y % 100;
  if (fld_day_first()) {
    put2(out8, d);
    put2(out8 + 3, m);
  } else {
    put2(out8, m);
    put2(out8 + 3, d);
  }
  out8[2] = '/';
  out8[5] = '/';
  put2(out8 + 6, yy);
}

void fld_format_hhmm(std::int16_t minutes, char* out5) {
  if (minutes < 0 || minutes > kFldMinutesPerDay) {
    blank(out5, 5);
    return;
  }
  put2(out5, minutes / 60);
  out5[2] = ':';
  put2(out5 + 3, minutes % 60);
}

void fld_format_minutes_hm(std::int32_t minutes, char* out, std::int16_t width) {
  blank(out, width);
  if (minutes == 0 || width <= 0) return;
  const std::int32_t mins = minutes % 60;  // -59..59, never overflows
  // The minutes are padded with zeros across the whole width, then the colon and hours overwrite
  // all but the last two digits: 45 in width 6 goes from "000045" to "   :45".
  fld_format_zero_padded(static_cast<std::int16_t>(mins < 0 ? -mins : mins), out, width);
  if (width >= 3) {
    out[width - 3] = ':';
    fld_format_fixed(minutes / 60, 0, out, static_cast<std::int16_t>(width - 3));
  }
}

void fld_format_signed_hm(std::int16_t minutes, char* out, std::int16_t width) {
  blank(out, width);
  if (minutes == 0 || width <= 0) return;
  const std::int32_t magnitude = minutes < 0 ? -std::int32_t{minutes} : minutes;
  std::int32_t hours = magnitude / 60;
  // Two minute digits, the colon, the hour digits and the sign.
  std::int32_t needed = 3 + (minutes < 0 ? 1 : 0);
  // Adds one place per hour digit. -32768 minutes are 546 hours and 8 minutes, so 3 + 1 + 3 = 7
  // places are needed and width 6 gives stars.
  for (std::int32_t h = hours; h > 0; h /= 10) ++needed;
  if (needed > width) {
    std::memset(out, '*', static_cast<std::size_t>(width));
    return;
  }
  // Filled from the right end, so the sign lands directly before the first hour digit, or before
  // the colon when there are no hours.
  std::int32_t pos = width - 1;
  put2(out + pos - 1, magnitude % 60);
  pos -= 2;
  out[pos--] = ':';
  for (; hours > 0; hours /= 10) out[pos--] = static_cast<char>('0' + hours % 10);
  if (minutes < 0) out[pos] = '-';
}

void fld_format_zero_padded(std::int16_t value, char* out, std::int16_t digits) {
  std::int32_t rest = value < 0 ? -std::int32_t{value} : value;
  for (std::int32_t pos = digits - 1; pos >= 0; --pos) {
    out[pos] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
}

void fld_format_latlong(std::int32_t latitude, std::int32_t longitude, char* lat_out10,
                        char* lon_out10) {
  blank(lat_out10, 10);
  blank(lon_out10, 10);
  if (fld_settings().edition_letter == 'U') {
    format_grid_reference(latitude, longitude, lat_out10);
    return;
  }
  if (latitude == 0 && longitude == 0) return;
  fld_format_fixed(latitude, 4, lat_out10, 10);
  // Stored positive west, shown east positive.
  fld_format_fixed(fld_neg32(longitude), 4, lon_out10, 10);
}

std::int16_t fld_weekday_name(std::int16_t day_number, char* out3) {
  // Day 1 is a Sunday. The remainder takes the sign of the dividend, so day 0 gives -1 and needs
  // the 7 added to become 6, "SAT".
  std::int32_t index = (std::int32_t{day_number} - 1) % 7;
  if (index < 0) index += 7;
  std::memcpy(out3, kWeekdayNames + 3 * index, 3);
  return static_cast<std::int16_t>(index);
}

std::int16_t fld_weekday_index(std::int16_t day_number) {
  // One day further back than in fld_weekday_name, so day 2, a Monday, gives 0.
  std::int32_t index = (std::int32_t{day_number} - 2) % 7;
  if (index < 0) index += 7;
  return static_cast<std::int16_t>(index);
}

void fld_weekday_name_mixed(std::int16_t day_number, char* out4) {
  fld_weekday_name(day_number, out4);
  out4[1] = static_cast<char>(out4[1] - 'A' + 'a');
  out4[2] = static_cast<char>(out4[2] - 'A' + 'a');
  out4[3] = '\0';
}

void fld_opposite_direction(char* code2) {
  // Starts after the blank pair, so a blank code matches nothing and stays blank.
  for (int pair = 1; pair < 9; ++pair) {
    const char* entry = kDirections + 2 * pair;
    if (entry[0] != code2[0] || entry[1] != code2[1]) continue;
    // Odd slots hold the first code of a pair, even slots its opposite.
    const char* other = (pair % 2 == 1) ? entry + 2 : entry - 2;
    code2[0] = other[0];
    code2[1] = other[1];
    return;
  }
}

void txt_put_u16_be(std::int16_t value, std::uint8_t* out2) {
  const auto u = static_cast<std::uint16_t>(value);
  out2[0] = static_cast<std::uint8_t>(u >> 8);
  out2[1] = static_cast<std::uint8_t>(u & 0xFF);
}

void txt_now_date_time(char* date8, char* time8) {
  const dos::DosDate d = dos::get_date();
  const dos::DosTime t = dos::get_time();
  if (fld_day_first()) {
    put2(date8, d.day);
    put2(date8 + 3, d.month);
  } else {
    put2(date8, d.month);
    put2(date8 + 3, d.day);
  }
  date8[2] = '/';
  date8[5] = '/';
  // Kept within 0..99 even for a negative year, as put2 needs.
  put2(date8 + 6, ((d.year % 100) + 100) % 100);
  put2(time8, t.hour);
  time8[2] = ':';
  put2(time8 + 3, t.minute);
  time8[5] = ':';
  put2(time8 + 6, t.second);
}
