// Multiple Route Rename, behind the Route List's Rename button: a table of up to 18 rows, each a
// window of dispatch dates and times and the numbering of the new IDs, kept in the environment
// as the "comren  " record; OK saves the rows and renames the marked routes (or every route) as
// the rows say, after moving each dispatch to the latest when asked.
#pragma once

#include "records/rename_rows_record.h"
#include "shell/browse_list.h"

inline constexpr int kRteRenameSingle = 306, kRteRenameMultiple = 305;
inline constexpr int kRteMultipleRenameHelp = 106;

// " Route Rename ": 306 single, 305 multiple, 0 otherwise.
int rte_rename_choice();

// The dialog over the stored rows: 1 when routes were renamed (the list's key then holds the
// lowest new ID), else 0.
int rte_multiple_rename_entry(RecordList& route_list);
// The dialog over the rows loaded: 1 when routes were renamed, else 0.
int rte_multiple_rename_dialog(RenameRowsRecord& record, RecordList& route_list);

// The stored rows, or their defaults; a stored row whose numbers lie outside their ranges ends
// the rows there, as an empty row does.
void rte_multiple_rename_load_rows(RenameRowsRecord& record);
// The filled rows moved up over empty ones; the number of filled rows.
int rte_multiple_rename_compact(RenameRowsRecord& record);
// The first `count` rows sorted by From.
void rte_multiple_rename_sort(RenameRowsRecord& record, int count);
// The checks before the dialog ends (749, 712, 845) and the overlap check of OK (750) over the
// first `count` rows: 0 or the message, with the row it names.
int rte_multiple_rename_form_check(const RenameRowsRecord& record, int count, int& row);
int rte_multiple_rename_overlap(const RenameRowsRecord& record, int count, int& row);

inline constexpr int kRteDateInputHelp = 50;
inline constexpr std::int16_t kRteMsgDateBeforeFirst = 630;
// " Input Request " for a date, showing `day` first: the day number entered, or 0 after Cancel
// or Esc. A date that does not parse, or lies before day 0, keeps the request open with its
// message.
std::int32_t rte_date_input(std::int32_t day);
