/*
 * Gives routes new IDs from the order of their dispatch, moving each dispatch later first when
 * asked. The run gathers the route IDs before it changes anything, then reads the routes one by
 * one, shifts them if wanted and places them into the rename rows whose range holds their
 * dispatch. Renaming starts only after the rows pass the number check, so a row that does not fit
 * stops the run before the first new ID. A failing route does not end the run: its status travels
 * back as a return value, and the last one ends up in app_status.
 */
#include "schedule/rename_run.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "process/app_process.h"
#include "records/env_file.h"
#include "records/rec_access.h"
#include "routes/route_check.h"
#include "routes/route_services.h"
#include "schedule/member_update.h"
#include "schedule/route_save.h"
#include "schedule/sch_state.h"
#include "shell/field_parse.h"
#include "shell/ren_rename.h"

namespace {

constexpr std::int32_t kDay = 1440;
constexpr int kShiftRounds = 100;  // a shift converges in a few rounds; this only bounds a bad route

// What the renaming still needs once a route was read: its sort key and the old ID its record is
// stored under.
struct Member {
  std::array<std::uint8_t, 4> when;  // dispatch date and time, high byte first: bytes sort by dispatch
  std::array<char, 6> id;
};

// Days and minutes on one scale, in 32 bits because 16 would hold less than 23 days: day 2, minute
// 30 is 2910.
std::int32_t at(std::int16_t day, std::int16_t minute) { return std::int32_t{day} * kDay + minute; }

int stops_of(const RouteRecord& r) { return std::clamp<int>(r.stop_count, 0, kRouteStops); }

// The dispatch moved later as far as allowed; the waits of the stops between take up the move so
// that the stops keep their times. Each move is saved; false (status in app_status) when a save
// or its read-back failed.
bool shift_route(KeyedFile* file, RouteRecord& r, const SchPlanningPeriod& pd) {
  for (int round = 0; round < kShiftRounds; ++round) {
    // Taken anew each round, since the round before changed the dispatch and the waits.
    StopBounds bounds[kRouteStops];
    sch_stop_window_bounds(r, bounds);
    std::int32_t s = sch_latest_dispatch_slack(r, bounds, pd);
    // kSchWeekEnd is the answer for a route without stops, so it means nothing to move, not a move
    // of that length.
    if (s <= 0 || s >= kSchWeekEnd) return true;
    // Carries past midnight: a dispatch at 1400 with a slack of 120 gives 1520, which is the next
    // day at 80.
    const std::int32_t moved = std::int32_t{r.dispatch_time} + s;
    const std::int32_t date = std::int32_t{r.dispatch_date} + moved / kDay;
    if (date > INT16_MAX) return true;
    r.dispatch_date = std::int16_t(date);
    r.dispatch_time = std::int16_t(moved % kDay);
    const int n = stops_of(r);
    // The first and last stops keep their waits. Here s is the part of the move not yet absorbed:
    // 50 minutes over waits of 30 and 40 leave 0 and 20.
    for (int pos = 1; pos < n - 1 && s > 0; ++pos) {
      const std::uint8_t slot = rte_slot_at(r, pos);
      if (slot == kRteFree) continue;
      std::int16_t& wait = r.stops[slot].wait_minutes;
      if (wait <= 0) continue;
      const std::int32_t take = std::min<std::int32_t>(wait, s);
      wait = std::int16_t(wait - take);
      s -= take;
    }
    const std::int16_t saved = rte_save_route(file, r);
    if (saved != 0 && saved != 1 && saved != -1) {
      app_status() = kRecWriteFailed;
      return false;
    }
    // The next round, and later the placing, work from the route as it was stored.
    if (rte_read_route(file, r, 6) <= 0) {
      app_status() = 571;
      return false;
    }
  }
  return true;
}

// members[i] belongs to rename row i, so its size is how many numbers that row must supply.
struct Rows {
  std::vector<Member> members[kRenameRows];
};

void place(const RenameRowsRecord& rows, const RouteRecord& r, Rows& out) {
  const std::int32_t when = at(r.dispatch_date, r.dispatch_time);
  for (int i = 0; i < kRenameRows; ++i) {
    const RenameRow& row = rows.rows[i];
    // The first row without a from date ends the table, whatever the rows behind it hold.
    if (row.from_date == 0) break;
    // Both ends belong to the range, to the minute.
    if (when < at(row.from_date, row.from_time) || when > at(row.to_date, row.to_time)) continue;
    Member m;
    const auto d = std::uint16_t(r.dispatch_date), t = std::uint16_t(r.dispatch_time);
    m.when = {std::uint8_t(d >> 8), std::uint8_t(d), std::uint8_t(t >> 8), std::uint8_t(t)};
    std::memcpy(m.id.data(), r.id, 6);
    out.members[i].push_back(m);
  }
}

// Reads and places one route, shifted first when asked: 0, or the failure (571, 572) that left
// the route out.
std::int16_t read_and_place(KeyedFile* file, const char* id6, const RenameRowsRecord& rows, char shift,
                            const SchPlanningPeriod& pd, Rows& out) {
  auto r = std::make_unique<RouteRecord>();
  std::memset(r.get(), ' ', sizeof *r);
  std::memcpy(r->id, id6, 6);
  if (rte_read_route(file, *r, 6) <= 0) {
    app_status() = 0;
    return 571;
  }
  if (shift == 'Y' && !shift_route(file, *r, pd)) {
    // shift_route left its reason in app_status; it is taken out before the reset so that the next
    // route starts from 0.
    const std::int16_t st = app_status();
    app_status() = 0;
    return st;
  }
  place(rows, *r, out);
  return 0;
}

int blanks_in_prefix(const RenameRow& row) {
  int b = 0;
  for (int i = 0; i < row.length - 1 && i < 5; ++i) b += row.prefix[i] == ' ';
  return b;
}

// The first row whose numbers would outgrow its ID length, 1-based, or 0.
int check_rows(const RenameRowsRecord& rows, const Rows& placed) {
  for (int i = 0; i < kRenameRows; ++i) {
    const std::size_t count = placed.members[i].size();
    // A row that got no routes is not checked, so bad values in it cannot stop the run.
    if (count == 0) continue;
    const RenameRow& row = rows.rows[i];
    if (!rec_rename_row_valid(row)) return i + 1;
    // One digit is always left, and each blank in the prefix adds another: "AB" at length 6 has
    // three blanks in its first five characters, so the limit is 10,000.
    std::int64_t limit = 10;
    for (int k = 0; k < blanks_in_prefix(row); ++k) limit *= 10;
    // Tests the number after the last one given. Two routes from 9 by 1 reach 11 against a limit
    // of 10 and fail; from 8 they reach 10 and pass, using 8 and 9.
    if (row.start + std::int64_t(count) * row.increment > limit) return i + 1;
  }
  return 0;
}

std::int16_t rename_rows(const RenameRowsRecord& rows, Rows& placed, RecordList& list, int& renamed) {
  std::int16_t status = 0;
  std::array<char, 6> lowest;
  lowest.fill(char(0xFF));
  bool any = false;
  // The list's record and key point into this buffer, so it is declared first and outlives the
  // list.
  auto buffer = std::make_unique<RouteRecord>();
  auto rl = app_new_record_list('r', 6, 0, list.file, 0);
  rl->record = buffer.get();
  rl->key = buffer->id;
  for (int i = 0; i < kRenameRows; ++i) {
    const RenameRow& row = rows.rows[i];
    if (row.from_date == 0) break;
    std::vector<Member>& ms = placed.members[i];
    // Stable, so routes with the same dispatch are numbered in the order their IDs were gathered.
    std::stable_sort(ms.begin(), ms.end(), [](const Member& a, const Member& b) { return a.when < b.when; });
    std::int64_t n = row.start;
    for (const Member& m : ms) {
      char id[6];
      sch_rename_row_id(row, std::int32_t(n), id);
      // Advanced before the checks: a route that cannot be renamed uses up its number, and the
      // next route gets the following one.
      n += row.increment;
      RouteRecord probe;
      std::memcpy(probe.id, id, 6);
      const std::int16_t exists = rec_access('r', 'r', list.file, &probe, 6, 6);
      if (exists != 0) {
        status = exists > 0 ? kSchRenameIdTaken : std::int16_t(571);
        continue;
      }
      std::memset(buffer.get(), ' ', sizeof *buffer);
      const int rc = ren_rename_in_file(*rl, m.id.data(), id);
      if (rc != 0) {
        status = rc == 570 ? kSchRenameIdTaken : rc == 606 ? std::int16_t(571) : std::int16_t(rc);
        continue;
      }
      ++renamed;
      any = true;
      if (std::memcmp(id, lowest.data(), 6) < 0) std::memcpy(lowest.data(), id, 6);
    }
  }
  // Without a rename the list's key stays as it was.
  if (any && list.key != nullptr) std::memcpy(list.key + list.prefix_len, lowest.data(), 6);
  return status;
}

}  // namespace

// The prefix stops at its first blank or where one digit must remain, and the digits are written
// from the right. "AB", length 6 and number 7 give "AB0007". A number with too many digits would
// lose its leading ones, which is why check_rows runs first.
void sch_rename_row_id(const RenameRow& row, std::int32_t number, char* out6) {
  std::memset(out6, ' ', 6);
  const int length = std::clamp<int>(row.length, 1, 6);
  int p = 0;
  while (p < length - 1 && p < 5 && row.prefix[p] != ' ') ++p;
  std::memcpy(out6, row.prefix, std::size_t(p));
  std::int64_t v = std::max<std::int32_t>(number, 0);
  for (int i = length - 1; i >= p; --i) {
    out6[i] = char('0' + v % 10);
    v /= 10;
  }
}

// The request must be read before its buffer is used. The four texts lie back to back, dates of 8
// characters and times of 5: 126, 134, 139, 147.
SchPlanningPeriod sch_router_period() {
  sch_read_router_request();
  const std::uint8_t* r = sch_state().router_request;
  SchPlanningPeriod p;
  auto date = [&](int offset, std::int16_t& out) {
    char text[8];
    std::memcpy(text, r + offset, 8);
    if (fld_parse_date(text, &out) != 0) out = kSchNoDate;
  };
  auto time = [&](int offset, std::int16_t& out) {
    char text[5];
    std::memcpy(text, r + offset, 5);
    if (fld_parse_hhmm(text, &out) != 0) out = -1;
  };
  date(126, p.first_date);
  time(134, p.first_time);
  date(139, p.last_date);
  time(147, p.last_time);
  return p;
}

// Starts from the gap between the dispatch and the period's start, then lets the windows and the
// last stop's service start only reduce it. A dispatch at 480 with a period from 600 the same day
// begins with 120.
std::int32_t sch_latest_dispatch_slack(const RouteRecord& r, const StopBounds* bounds, const SchPlanningPeriod& pd) {
  const int n = stops_of(r);
  if (n == 0) return kSchWeekEnd;
  // A route without a dispatch has nothing to move.
  if (r.dispatch_date == kSchNoDate || r.dispatch_time < 0) return 0;
  std::int32_t slack = kSchWeekEnd;
  const std::int32_t dispatch = at(r.dispatch_date, r.dispatch_time);
  const std::int32_t first = at(pd.first_date, pd.first_time);
  slack = pd.first_date != kSchNoDate && dispatch < first ? first - dispatch : 0;
  if (slack > 0 && n > 1) slack = std::min<std::int32_t>(slack, sch_window_slack_from_bounds(r, bounds));
  if (slack > 0 && n > 1) {
    const std::uint8_t slot = rte_slot_at(r, n - 1);
    if (slot == kRteFree) return 0;
    const std::int32_t start = at(bounds[slot].start_day, bounds[slot].start_minute);
    const std::int32_t last = at(pd.last_date, pd.last_time);
    // Without a last date, or with the last stop already starting at or after it, a route of
    // several stops may not move.
    slack = pd.last_date != kSchNoDate && start < last ? std::min(slack, last - start) : 0;
  }
  return slack;
}

// The steps depend on their order: shifting comes before placing, as the rows go by the moved
// dispatch, and the check needs every route placed to know the counts.
int sch_shift_dispatch_times(const RenameRowsRecord& rows, int& renamed, RecordList& list, char shift) {
  renamed = 0;
  app_status() = 0;
  const SchPlanningPeriod pd = shift == 'Y' ? sch_router_period() : SchPlanningPeriod{};
  auto placed = std::make_unique<Rows>();
  // The IDs first: a shift writes routes, which must not move a walk through the file.
  std::vector<std::array<char, 6>> ids;
  const bool marked = list.mode == kListMarked || list.mode == kListOnlyMarked;
  if (marked) {
    for (int i = 0; i + 6 <= list.ids_used && list.id_len == 6; i += 6) {
      std::array<char, 6> id;
      std::memcpy(id.data(), list.ids + i, 6);
      ids.push_back(id);
    }
  } else {
    auto r = std::make_unique<RouteRecord>();
    std::memset(r.get(), 0, sizeof *r);
    for (std::int16_t got = rec_access('r', 'r', list.file, r.get(), 0, 6); got > 0;
         got = rec_access('r', 'n', list.file, r.get(), 0, 0)) {
      std::array<char, 6> id;
      std::memcpy(id.data(), r->id, 6);
      ids.push_back(id);
    }
  }
  std::int16_t failure = 0;
  // A route that fails is left out and the others go on; a later failure replaces an earlier one.
  for (const auto& id : ids)
    if (const std::int16_t st = read_and_place(list.file, id.data(), rows, shift, pd, *placed); st != 0) failure = st;
  const int failed = check_rows(rows, *placed);
  // The marks go once the routes are renamed. A failed row keeps them and their mode, so that
  // OK after the row is mended works on the same routes, not on the whole file.
  if (marked && failed == 0) {
    if (list.ids && list.ids_capacity > 0) std::memset(list.ids, ' ', std::size_t(list.ids_capacity));
    list.ids_used = 0;
    list.mode = kListBrowse;
  }
  if (failed != 0) {
    // Shifted routes were saved while being placed, so a failing row prevents the renames but does
    // not take back the moves.
    app_status() = kSchRenameNoFit;
    return failed;
  }
  if (const std::int16_t st = rename_rows(rows, *placed, list, renamed); st != 0) failure = st;
  app_status() = failure == 0 ? kSchRenameDone : failure;
  return 0;
}
