// What the user typed into a fixed-width form field, turned into a stored value. Each parser
// returns 0 or the number of the message the caller shows, and on success writes the text back
// as the program understood it. On failure the field keeps the typed text (the ID, file-name and
// grid-reference checks leave it left-justified and upper-cased). Field texts are blank-padded,
// not zero-terminated; a zero byte inside one counts as a blank.
#pragma once

#include <cstdint>

#include "shell/field_format.h"

// Message numbers of the parsers.
inline constexpr int kFldErrTimeShape = 502;
inline constexpr int kFldErrDurationShape = 503;
inline constexpr int kFldErrTooManyDecimals = 506;
inline constexpr int kFldErrNotDigit = 507;
inline constexpr int kFldErrBelowMinimum = 508;
inline constexpr int kFldErrAboveMaximum = 509;
inline constexpr int kFldErrDateShape = 510;
inline constexpr int kFldErrClockNotSet = 511;
inline constexpr int kFldErrBadId = 526;
inline constexpr int kFldErrRequired = 534;
inline constexpr int kFldErrDegreeRange = 559;
inline constexpr int kFldErrDegreeShape = 596;
inline constexpr int kFldErrNegative = 611;
inline constexpr int kFldErrFileName = 613;
inline constexpr int kFldErrGridReference = 678;
inline constexpr int kFldErrHours = 782;
inline constexpr int kFldErrMinutes = 783;
inline constexpr int kFldErrMonth = 905;
inline constexpr int kFldErrDay31 = 906;
inline constexpr int kFldErrDay30 = 907;
inline constexpr int kFldErrDayLeapFeb = 908;
inline constexpr int kFldErrDayFeb = 909;

// A two-digit year as the full year: 84..99 are 1984..1999 and 00..73 are 2000..2073, the
// years day numbers reach (74..83 stay 1974..1983, before day 1).
std::int32_t fld_year_of_two_digits(std::int32_t yy);

// Time of day "HH:MM" in 5 characters. Blank gives 0 and -1 (no time).
int fld_parse_hhmm(char* field5, std::int16_t* minutes);
// Date in 8 characters, in the current date order. Blank gives 0 and 0x8000 (no date).
int fld_parse_date(char* field8, std::int16_t* day_number);
// Signed duration "[-]H:MM" in a field of `width`, within minimum..maximum.
int fld_parse_time_or_quantity(char* field, std::int16_t* minutes, std::int16_t minimum,
                               std::int16_t maximum, std::int16_t width);
// Fixed-point number with `decimals` implied decimals (0..9) in a field of `width`.
int fld_parse_fixed(char* field, std::int16_t width, std::int32_t* value, std::int32_t minimum,
                    std::int32_t maximum, std::int16_t decimals);
// As fld_parse_fixed, and the value must fit 16 bits (else 509).
int fld_parse_fixed16(char* field, std::int16_t width, std::int16_t* value, std::int32_t minimum,
                      std::int32_t maximum, std::int16_t decimals);
// Latitude and longitude fields of 10 characters (degrees, or degrees:minutes:seconds), or in
// the 'U' edition a grid reference in the latitude field. Longitude is stored positive west.
int fld_parse_latlong_pair(char* lat_field10, char* lon_field10, std::int32_t* latitude,
                           std::int32_t* longitude);
// ID: upper case, left-justified; A-Z, 0-9, inner blanks and \ # @ $ % * - _ . /
int fld_check_id(char* field, std::int16_t width);
// Plain DOS file name of 1..8 characters, without drive, directory or extension.
int fld_check_filename(char* field, std::int16_t width);
// A zero-terminated directory path in a buffer of `capacity` bytes: 0 when it exists, -1 when
// empty or not a drive, else the system's error code. A path beginning with '\' gets the current
// drive put in front (written back; -1 when that would not fit the buffer).
int fld_check_directory(char* path, int capacity);
