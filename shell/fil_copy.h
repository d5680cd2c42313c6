// Copying and deleting the records of a list window: Copy writes the marked records (or all of
// the list's kind) into another file of the same kind, routes moved by a number of days and
// optionally deleted from the source; Delete erases the marked record or records. Both commit in
// held batches, and a copy deletes from the source only what the output has committed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/kit/form.h"
#include "records/kf.h"
#include "shell/browse_list.h"

inline constexpr std::int16_t kFilCopyOutputExists = 400, kFilCopyOutputExists2 = 401;
inline constexpr std::int16_t kFilNoDirectory = 588, kFilCannotOpenOutput = 589, kFilRunAlready = 591;
inline constexpr std::int16_t kFilSameFile = 632, kFilDeleteAll = 7621, kFilNotFound = 606;
inline constexpr std::int16_t kFilReadError = 746, kFilShiftBelow = 508, kFilShiftAbove = 509;
inline constexpr int kFilExecute = 258;

// What a copy run does.
struct FilCopyRequest {
  std::string output_path;     // DOS path of the output file
  std::int16_t day_shift = 0;  // routes: days added to the dispatch dates
  bool delete_after = false;   // erase each copied record from the source
  // After each record that reached the output (the count so far).
  std::function<void(int count)> progress;
};

// The copy of the list's marked records, or of all records of its kind, into the request's file
// (created when missing; an existing one is asked about with notes 400/401 by the dialog, not
// here). 0 or the status that ended it: 589, 632, 572, 573, 900, 508 or 509 (a shifted date
// outside the day range); `copied` receives the records the output committed. A marked ID whose
// record is gone is passed and unmarked.
std::int16_t fil_copy_listed_records(RecordList& list, const FilCopyRequest& request, int* copied);

// The " Copy " dialog of the location, order and route lists: 1 when records were copied and
// deleted (the list's marks are then cleared), else 0.
int fil_copy_routes_dialog(RecordList& list);

// Delete of the marked records, or of the current row's record after a question: 1 when
// something was deleted.
int fil_delete_listed_ids(kit::Form& list_form, RecordList& list);

// True when two DOS paths name one file on the host (the same file reached by other spellings,
// drives or links included).
bool fil_same_file(const std::string& dos_a, const std::string& dos_b);
