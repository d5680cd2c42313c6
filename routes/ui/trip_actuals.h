// The Actual Trip Information page of the route editor: how the route was really driven, stop
// by stop (date, arrival, departure, odometer, quantities delivered and picked up), typed
// straight into the stop slots of the editor's working copy.
#pragma once

#include <cstdint>

#include "platform/kit/list.h"
#include "records/route_record.h"
#include "routes/ui/route_editor.h"
#include "shell/frm_language.h"

inline constexpr std::int16_t kRteMsgDateBeforePrevious = 546, kRteMsgOdometerBelowPrevious = 547;
inline constexpr std::int16_t kRteMsgQuantityTooLarge = 509;
inline constexpr int kTripTabOnCancel = 313, kTripTabOffGrid = 300;

// Grid columns.
enum TripColumn { kTripCode, kTripLocation, kTripDate, kTripArrival, kTripDeparture, kTripOdometer,
                  kTripDelivered, kTripPickedUp };

struct RteActualPage {
  FormPtr form;
  kit::ListWin* grid = nullptr;
  int grid_field = -1, id_field = -1, cancel_field = -1;
  char id[6] = {}, date[6] = {}, time[4] = {};
  RouteRecord* route = nullptr;  // the editor's working copy while the page runs
};

// One row per position of the stop sequence; rows of a longer route shown before go.
void rte_trip_actuals_fill(const RouteRecord& route, kit::ListWin& grid);
// Stores the typed text of a cell (date to picked up) in the slot of the row's position, then
// tests it: 0, or the message that refuses it (the value stays stored).
int rte_trip_actuals_store(RouteRecord& route, int row, int column, const char* text);

// Runs the page on the editor's working copy: 0, 1, 40, 41, 43, 210, 212 or 302. The form stays
// for Next, Prev and the route-ID entry.
int rte_trip_actuals_form(RteEditor& editor);
void rte_trip_actuals_close(RteEditor& editor);
