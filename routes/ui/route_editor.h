// The route editor: one route at a time on one of its pages (Stop Summary, Order Summary,
// Resources, Actual Trip Information), moving between routes and deciding when the route is
// saved and when Cancel puts it back. The pages edit a working copy; the saved copy is what the
// route was when the editor loaded it (or last saved it). Cancel writes back every route the
// pages wrote, with its member record as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "records/route_record.h"
#include "shell/browse_list.h"

// Page codes.
inline constexpr int kRtePageStops = 507, kRtePageOrders = 508, kRtePageResources = 509, kRtePageActual = 510;
// Exit codes every page returns (numeric: a page turns its own Alt keys into these).
inline constexpr int kRteExitCancel = 0, kRteExitOk = 1;
inline constexpr int kRteToStops = 40, kRteToOrders = 41, kRteToActual = 42, kRteToResources = 43;
inline constexpr int kRteIncrement = 208, kRteNext = 210, kRtePrev = 212, kRteNewId = 302;
// Results of a run in map mode.
inline constexpr int kRteMapAccept = 251, kRteMapReject = 242;

inline constexpr std::int16_t kRteMsgReadError = 746, kRteMsgNoFreeId = 574;

struct RteStopSummaryPage;
struct RteOrderSummaryPage;
struct RteResourcesPage;
struct RteActualPage;
struct RteEditor;
struct FormRecord;
namespace kit {
struct Form;
struct ListWin;
}  // namespace kit

struct RteEditor {
  RecordList* list = nullptr;
  RouteRecord work{};
  RouteRecord saved{};
  bool is_new = false;
  bool map_mode = false;
  int result = 0;
  std::int16_t pending = 0;  // a message shown after the page
  // What Cancel puts back: the current route as it was stored before its pages first wrote it
  // after its last saving exit, with its member record when it had one. A move or split writes
  // its routes for good and leaves nothing here.
  struct Stored {
    RouteRecord route;
    RouteMemberRecord member;
    bool had_member = false;
    bool existed = false;
  };
  std::vector<std::unique_ptr<Stored>> written;
  // The Stop Summary's form and list, kept across Next, Prev, Increment and route selection.
  std::unique_ptr<RteStopSummaryPage> stops_page;
  std::unique_ptr<RteOrderSummaryPage> orders_page;
  std::unique_ptr<RteResourcesPage> resources_page;
  std::unique_ptr<RteActualPage> actual_page;

  RteEditor();
  ~RteEditor();
};

// Runs the editor on the list's current key (blank: a new route) from `first_page`. 1 when a
// new route was saved; in map mode (list kind 'm') 251 after OK, 242 after Cancel; otherwise
// the result a page left.
int rte_edit_route(RecordList& list, int first_page);

// A page is about to write route `id` (6 characters): remember it as stored now, once until
// the next saving exit, so that Cancel can put it back.
void rte_editor_before_write(RteEditor& editor, const char* id6);
// A page writes route `id` for good (a move or split of orders, written at once): Cancel no
// longer puts it back, so a moved order never stands in both routes.
void rte_editor_written_for_good(RteEditor& editor, const char* id6);
// Saves the editor's working copy through the route save and reads it back: 0 or the status.
std::int16_t rte_editor_save_work(RteEditor& editor);

// A button of the editor's pages: its text shown as it stands, `hot` the index of its hot
// letter (-1 none), `code` the exit code as decimal text, `name` an optional field name.
bool rte_page_button(FormRecord* r, int row, int col, const char* text, int hot, const char* prompt,
                     const char* code, const char* name = nullptr);

// The bottom row the Stop and Order Summaries share, at the columns given: OK, Next, Prev, the
// other summary (`other_page` kRteToOrders or kRteToStops), Resources, Actual and Cancel.
bool rte_summary_buttons(FormRecord* r, int row, const int (&cols)[7], int other_page);

// What every page with a grid (Stop Summary, Order Summary, Actual Trip Information) sets up
// alike: the grid's colours, and the keys and check of the form. While the grid is current its
// own handler takes the keys; Tab on the Cancel button ends the page with `tab_on_cancel`,
// Enter on the route ID asks for a new ID (kRteNewId); a cell typed into is checked however the
// cursor leaves the grid.
void rte_page_grid_colours(kit::ListWin& grid);
void rte_page_grid_keys(kit::Form& form, int grid_field, int cancel_field, kit::ListWin& grid, int tab_on_cancel);

// The route's dispatch date as the pages show it (six digits, no '/') and its time (four
// digits, no ':').
void rte_page_date_time(const RouteRecord& route, char date6[6], char time4[4]);

// The Input Request of manual order plotting: route ID and class; 1 after OK, 0 otherwise.
int rte_add_order_request(char* id6, char* route_class, bool must_be_new);
