// The route member record kept in step with its route: dispatch, type and class, time and
// quantity totals, the states the route visits, flags about its ends and layovers, the window
// slack, and the duty timeline (the route's time split into shifts at its layovers, off-duty
// minutes booked on the calendar days they fall on). The member record is read by the suite's
// other programs; this program only writes these fields.
#pragma once

#include <cstdint>

#include "records/location_record.h"
#include "records/route_record.h"
#include "schedule/sch_time.h"

inline constexpr std::int16_t kSchBookingPastDays = 6478;
inline constexpr std::int16_t kSchUnknownStopType = 6479;
inline constexpr std::int16_t kSchCheckTimes = 6499;
inline constexpr int kSchOffDutyDays = 20;
inline constexpr int kSchStateCodes = 53;

// The 53 two-letter codes of the states-visited bitmap, in the bitmap's order (code i owns bit
// 128 >> (i mod 8) of byte i div 8). This order is the file format the other programs read.
const char* sch_state_code(int i);

// Fills the member fields from the route. `domicile` is the location the route save read for
// the route's first stop (or the fallback domicile); its minimum layover time decides which
// pseudo-stops count as layovers, its maximum drive and shift times are the duty timeline's
// shift limits (0: none). Null: no layover minimum and no limits. A duty timeline result other
// than 0 is shown in a note with message 6499 (the record is filled all the same).
void rte_update_member_from_route(const RouteRecord& route, RouteMemberRecord& member,
                                  const LocationRecord* domicile);
// Step 1 of the update: the totals the update recomputes back to 0 ('0' flags).
void rte_member_clear_totals(RouteMemberRecord& member);

// The smallest number of minutes any intermediate order stop still has before its order's or its
// location's window closes, 0..10,080 (0 for a route without a dispatch date).
std::int16_t sch_route_window_slack(const RouteRecord& route);
std::int16_t sch_window_slack_from_bounds(const RouteRecord& route, const StopBounds* bounds72);
// Minutes left in the location's window (template fallback) open at that day and minute, plus
// the stop's wait; 0 when no window is open then or no windows can be read.
void sch_location_window_slack(std::int16_t day, std::int16_t minute, const RouteRecord& route,
                               const LocationRecord& location, std::int16_t& slack, std::int16_t wait);
// Sets the bit of the state of the stop's location, when it is one of the 53 codes.
void sch_check_location_state(RouteMemberRecord& member, const StopSlot& slot);

// Shift limits of the duty timeline: 0 or less is no limit.
struct DutyLimits {
  std::int32_t shift_minutes = 0;
  std::int32_t drive_minutes = 0;
};
// The duty timeline: off-duty minutes per calendar day from the dispatch date into `off_duty`
// (added to what it holds), and, when the route has a layover, the on-duty minutes of its first
// and last shift. 0, 6478 (a booking falls past the 20th day) or 6479 (a stop of another type
// than "S ", "BR", "LO", "LU").
std::int16_t sch_duty_timeline(const RouteRecord& route, std::int16_t* off_duty20, std::int16_t& first_shift,
                               std::int16_t& last_shift, const DutyLimits& limits);
void sch_advance_clock(std::int16_t& day, std::int16_t& minute, std::int32_t minutes);
// Books n off-duty minutes at `minute` of day `index` (a minute past the day moves it on),
// spilling over midnight into as many later days as they need: 0, or 1 when a booking falls
// past the 20 days (what fits is kept).
int sch_add_off_duty(std::int16_t* off_duty20, std::int32_t index, std::int32_t minute, std::int32_t minutes);
// One leg of drive into the shift's on-duty and drive minutes: 1 when a shift limit is reached
// within the leg (both then hold what was driven past it), else 0.
int sch_shift_drive_step(std::int32_t& shift_on_duty, std::int32_t& shift_drive, std::int32_t drive,
                         const DutyLimits& limits);
