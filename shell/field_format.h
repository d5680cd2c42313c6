// Stored values into fixed-width field and report texts: dates from day numbers, weekdays,
// times of day, durations, fixed-point numbers, coordinates or national grid references, and
// compass directions. The formatters never fail: a value a format cannot show gives blanks or a
// marker. Output texts are blank-filled and not zero-terminated unless said otherwise.
#pragma once

#include <cstdint>

#include "process/fixed_point.h"

// ---- Value conventions and the 16/32-bit helpers every field routine uses --------------------

// Day numbers count from 1 January 1984 (day 1); 0x8000 means no date.
inline constexpr std::int16_t kFldNoDate = INT16_MIN;
// A time of day field left blank.
inline constexpr std::int16_t kFldNoTime = -1;
inline constexpr std::int16_t kFldInt16Max = 0x7FFF;
// Minutes of a whole day: a time of day runs 0..1440 ("24:00" is the end of the day).
inline constexpr std::int16_t kFldMinutesPerDay = 1440;

// A 32-bit (or wider) value held to the 16-bit range.
constexpr std::int16_t fld_sat16(std::int64_t v) {
  return static_cast<std::int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}
// A value held to the 32-bit range.
constexpr std::int32_t fld_sat32(std::int64_t v) {
  return static_cast<std::int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}
// Negation that cannot overflow: the most negative value becomes the most positive.
constexpr std::int32_t fld_neg32(std::int32_t v) { return fld_sat32(-std::int64_t{v}); }
// Magnitude of a signed 32-bit value, exact for the most negative one too.
constexpr std::uint32_t fld_abs32(std::int32_t v) {
  return v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
}

// ---- What the field layer knows of the running desk -----------------------------------------

// Kilometre geometry for national grid references, handed in by the start-up from the network
// and map layers (the field layer sits below them and does not link them).
struct FldGridServices {
  // Straight-line distance in tenths of a kilometre; longitudes positive west, 1/10000 degree.
  std::uint16_t (*distance)(std::int32_t lon1, std::int32_t lat1, std::int32_t lon2,
                            std::int32_t lat2) = nullptr;
  // Moves a point by packed offsets, north in the high and east in the low 16 bits, signed
  // tenths of a kilometre.
  void (*offset_point)(std::int32_t lon, std::int32_t lat, std::int32_t packed,
                       std::int32_t* out_lon, std::int32_t* out_lat) = nullptr;
};

struct FieldSettings {
  // Edition letter of the definition library's message 1 ('U': day-first dates and grid
  // references), copied in at start-up.
  char edition_letter = ' ';
  // The environment header's date-format byte ('D' day first, 'M' month first), copied in when
  // an environment is opened or its parameters change.
  char date_format = 'M';
  FldGridServices grid;
  // Today's date text in the date order of the time it was read, taken from the clock once per
  // run at the first date parsed that needs it. Cleared by fld_forget_today.
  bool today_known = false;
  char today_date[8] = {};
};

FieldSettings& fld_settings();
// Day first ("DD/MM/YY") for the 'U' edition or date-format byte 'D'; else month first.
bool fld_day_first();
// Drops the remembered today's date, so the next parse reads the clock again.
void fld_forget_today();

// ---- Calendar -------------------------------------------------------------------------------

// Lowest and highest day number a date can have: 0x8000 is kept for "no date".
inline constexpr std::int32_t kFldFirstDay = INT16_MIN + 1;
inline constexpr std::int32_t kFldLastDay = INT16_MAX;

// The day number of a Gregorian date, as a 32-bit value (the caller checks the 16-bit range).
std::int32_t fld_day_number_of(std::int32_t year, std::int32_t month, std::int32_t day);
// The Gregorian date of a day number.
void fld_date_of_day(std::int16_t day_number, std::int32_t* year, std::int32_t* month,
                     std::int32_t* day);

// ---- Formatters -----------------------------------------------------------------------------

// "MM/DD/YY" or "DD/MM/YY" (the year modulo 100); 8 blanks for no date.
void fld_format_date(std::int16_t day_number, char* out8);
// "HH:MM" for 0..1440 minutes, else 5 blanks.
void fld_format_hhmm(std::int16_t minutes, char* out5);
// Hours ':' two-digit minutes, right-aligned in `width`; blank for 0; zero hours leave the
// hours blank ("   :45").
void fld_format_minutes_hm(std::int32_t minutes, char* out, std::int16_t width);
// Signed hours ':' minutes, right-aligned; blank for 0; all '*' when hours and sign do not fit.
void fld_format_signed_hm(std::int16_t minutes, char* out, std::int16_t width);
// fld_format_fixed (process/fixed_point.h): right-aligned fixed-point numbers.
// Exactly `digits` digits of the absolute value, zero-padded; excess high digits are lost.
void fld_format_zero_padded(std::int16_t value, char* out, std::int16_t digits);
// Degrees with 4 decimals, longitude shown east positive; in the 'U' edition an 8-character
// grid reference in the latitude output and a blank longitude output.
void fld_format_latlong(std::int32_t latitude, std::int32_t longitude, char* lat_out10,
                        char* lon_out10);
// Upper-case weekday name ("SUN"); returns its index, Sunday 0.
std::int16_t fld_weekday_name(std::int16_t day_number, char* out3);
// Weekday with Monday 0 .. Sunday 6.
std::int16_t fld_weekday_index(std::int16_t day_number);
// "Sun" and a zero byte (4 bytes).
void fld_weekday_name_mixed(std::int16_t day_number, char* out4);
// Turns a two-character compass code into its opposite, in place; unknown codes stay.
void fld_opposite_direction(char* code2);
// High byte first, then low byte.
void txt_put_u16_be(std::int16_t value, std::uint8_t* out2);
// Today's date in the current order ("MM/DD/YY") and the time of day ("HH:MM:SS").
void txt_now_date_time(char* date8, char* time8);
