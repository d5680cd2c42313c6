// The rows of Multiple Route Rename, kept in the environment file as the command record
// "comren  " so that the dialog finds them again: each row names a window of dispatch dates and
// times and the numbering of the new route IDs (prefix, start number, increment, ID length).
#pragma once

#include <cstdint>

#include "records/record_layout.h"

inline constexpr int kRenameRows = 18;
inline constexpr char kRenameRowsKey[] = "comren  ";

#pragma pack(push, 1)
struct RenameRow {
  std::int16_t from_date;  // day number; 0: an empty row, and no row after it is read
  std::int16_t from_time;  // minutes of the day
  std::int16_t to_date;
  std::int16_t to_time;
  std::int32_t start;      // 0..999500
  std::int32_t increment;  // 1..999000
  std::int16_t length;     // of the new ID, 1..6
  char prefix[5];          // upper case, left-justified, blank-filled
  std::uint8_t spare;
};
struct RenameRowsRecord {
  char key[8];
  RenameRow rows[kRenameRows];
};
#pragma pack(pop)
static_assert(sizeof(RenameRow) == 24);
KV_FIELD_AT(RenameRow, start, 8);
KV_FIELD_AT(RenameRow, increment, 12);
KV_FIELD_AT(RenameRow, length, 16);
KV_FIELD_AT(RenameRow, prefix, 18);
static_assert(sizeof(RenameRowsRecord) == 440);
KV_FIELD_AT(RenameRowsRecord, rows, 8);

inline constexpr std::int32_t kRenameStartMax = 999500, kRenameIncrementMax = 999000;

// A row as stored can come from any program: one whose numbers are out of their ranges is
// never carried out.
inline bool rec_rename_row_valid(const RenameRow& r) {
  return r.length >= 1 && r.length <= 6 && r.start >= 0 && r.start <= kRenameStartMax && r.increment >= 1 &&
         r.increment <= kRenameIncrementMax;
}
