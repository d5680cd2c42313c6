// The Resources page of the route editor: the tractor, the two drivers, the comment and the six
// trailers of a route, each hooked at one regular stop and dropped at another. The page edits
// the editor's working copy; the editor decides about saving.
#pragma once

#include <array>
#include <cstdint>

#include "records/route_record.h"
#include "routes/ui/route_editor.h"
#include "shell/frm_language.h"

inline constexpr std::int16_t kRteMsgTrailerNoId = 706, kRteMsgDropBeforeHook = 7729;

// What the form shows, blank-padded and unterminated as the fields hold them.
struct RteResourcesRows {
  char id[6];
  char date[6];  // the date text without its separators
  char time[4];  // HH:MM without the colon
  char tractor[6];
  char driver1[10];
  char driver2[10];
  char comment[32];
  struct Trailer {
    char id[6];
    char hook[2];
    char hook_location[8];
    char drop[2];
    char drop_location[8];
  } trailers[kRouteTrailers];
};

// Where a refused store puts the cursor.
enum class RteResourcesColumn : std::uint8_t { Id, Hook, Drop };
struct RteResourcesError {
  std::int16_t message = 0;
  int row = -1;
  RteResourcesColumn column = RteResourcesColumn::Id;
};

struct RteResourcesPage {
  FormPtr form;
  RteResourcesRows rows{};
  RteResourcesRows loaded{};  // what the last load showed: an unchanged stop keeps its slot
  int id_field = -1;
  // Field numbers of each trailer row's ID, hook number and drop number.
  std::array<std::array<int, 3>, kRouteTrailers> trailer_fields{};
};

// The slots of the route's "S " stops in visiting order.
struct RteRegularStops {
  std::uint8_t slot[kRouteStops];
  int count = 0;
};
void rte_regular_stops(const RouteRecord& route, RteRegularStops& out);

void rte_resources_load(const RouteRecord& route, RteResourcesRows& rows);
// Stores the rows into the route, row by row, stopping at the first refusal (the rows before
// it stay stored). `loaded` is what the form showed: a stop number left as shown keeps the
// trailer's stored slot.
RteResourcesError rte_resources_store(const RteResourcesRows& rows, const RteResourcesRows& loaded,
                                      RouteRecord& route);

// Runs the page on the editor's working copy: 0, 1, 40, 41, 42, 210, 212 or 302. The form
// stays for Next, Prev and the route-ID entry.
int rte_resources(RteEditor& editor);
// Takes the page's form off the screen for good (the editor ends).
void rte_resources_close(RteEditor& editor);
