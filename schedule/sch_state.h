// The scheduling engine's program-wide state and work records: the planning week, the sequence
// block, the window templates, the per-slot stop schedule entries with their allowed arrival
// intervals, the order work entries and areas, the domicile limits, the router request, and the
// hooks through which the engine reaches the parts of the desk above it. The engine draws
// nothing: messages it is to show go through the hooks, which the desk installs at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "records/router_request_record.h"
#include "records/location_record.h"
#include "records/route_record.h"

inline constexpr std::int16_t kSchNoDate = INT16_MIN;  // 0x8000
inline constexpr std::int16_t kSchNoBound = INT16_MIN;  // an order window without that bound
inline constexpr std::int16_t kSchWeekEnd = 10080;
inline constexpr int kSchMaxTemplates = 249;
inline constexpr int kSchRouterRequestSize = 220;
static_assert(kSchRouterRequestSize == sizeof(RouterRequestRecord));
inline constexpr int kSchPoolBlockNodes = 124;

// Engine codes the passes leave (the recalculation maps 17, 15 and 14 to messages).
inline constexpr std::int16_t kSchOrderWindowConflict = 11;
inline constexpr std::int16_t kSchNoAllowedArrival = 14;
inline constexpr std::int16_t kSchNoWindowStrict = 17;
inline constexpr std::int16_t kSchTooManyTemplates = 515;
inline constexpr std::int16_t kSchNoNetwork = 701;
inline constexpr std::int16_t kSchLegFailed = 751;

// Message numbers the engine shows.
inline constexpr std::int16_t kSchMsgLocationMissing = 571;
inline constexpr std::int16_t kSchMsgNotDomicile = 6475;
inline constexpr std::int16_t kSchMsgNoWindows = 7207;
inline constexpr std::int16_t kSchMsgNoMorning = 7114;
inline constexpr std::int16_t kSchMsgNoAfternoon = 7115;
inline constexpr std::int16_t kSchMsgOtherHalf = 7111;

// ---- Stop work records (one per stop slot, in a table of 72 made by the caller) -------------
struct RecalcStopRecord {
  char location[8];        // first character blank: the location does not exist
  char label[24];
  char type[3];            // "DOM", "LYV", ...
  char time_zone[3];
  char node[8];            // neighbourhood node of the street network
  std::int16_t trip_word1;  // the location's offsets from its node, handed to the trip as they stand
  std::int16_t trip_word2;
  std::int32_t longitude;
  std::int32_t latitude;
  RouteClassSection section;  // the route class's section of the location record
  // The location's own rush windows and their directions, so the walk need not read it again.
  RushHourWindow rush_hour[2];
  char rush_direction[2][4];
};

// What every recalculation works on: the route, a location buffer and the stop work table.
struct RecalcContext {
  RouteRecord* route = nullptr;
  LocationRecord* location = nullptr;
  RecalcStopRecord* stops = nullptr;  // 72 records, indexed by stop slot number
};

// A stop work record holding no location: blank texts, no coordinates, a route-class section
// without windows or data (0xFF). Tables are filled with it before a recalculation.
void sch_blank_stop_work(RecalcStopRecord& record);

// ---- The planning week, the sequence block, templates -----------------------------------
struct PlanningWeek {
  std::int16_t first_day = 0;
  std::int16_t last_day = 6;
  std::int16_t start_minute = 0;
  std::int16_t end_minute = kSchWeekEnd;
  std::int16_t first_weekday = 0;      // Monday 0 .. Sunday 6
  std::int16_t route_class_index = 0;  // 0 for class '1'
  bool dated = false;                  // false: the route has no dispatch date, no week is set
};

struct SequenceBlock {
  std::uint8_t sequence[kRouteStops] = {};
  std::int16_t stop_count = 0;
  std::int16_t start_clock = 0;
  std::int16_t duty_total = 0;
  std::int16_t drive_total = 0;
  std::int16_t layover_total = 0;  // layovers and breaks
  std::int16_t wait_total = 0;
  std::int16_t fixed_total = 0;
  std::int16_t limits_index = 0;   // always 0: the one DomicileLimits block
  std::int16_t routed_orders = 0;
  char route_type = 'L';
};

// A window of the stop being processed (or of a template). An open time below 0 ends the set.
struct WindowWork {
  std::int16_t before = -1;
  std::int16_t after = -1;
  std::int16_t open = -1;
  std::int16_t close = -1;
  std::uint8_t mask = 0xFF;    // 0x80 Monday .. 0x02 Sunday
  std::uint8_t letter = 0xFF;  // 'P', 'S', or 0xFF for either
};

struct RushPeriod {
  std::int16_t from = 0;  // week minutes
  std::int16_t to = 0;
  std::int16_t penalty = 0;   // percent
  std::int16_t cutover = 0;   // the most minutes of a leg that are charged
  char direction[4] = {' ', ' ', ' ', ' '};  // a blank first letter: every direction
};
// A location's rush periods over the planning week. Each holder owns its copy: a stop record
// never refers to its template's list.
struct RushList {
  std::vector<RushPeriod> periods;
};

struct WindowTemplate {
  std::int16_t base_time = 0;   // fixed stop minutes
  std::int16_t drop_time = 0;
  char first_last = ' ';
  char drop_store = ' ';
  RushList rush;
  WindowWork windows[6];
  std::uint16_t rates[7] = {};
  char type[3] = {' ', ' ', ' '};
  std::uint8_t units[7] = {};
  char codes[7][3] = {};
};

// One trailer type of the trailer type list of a route class, in the 42-byte form the trailer
// choice of the location layer reads (the type code at offset 14).
#pragma pack(push, 1)
struct TrailerTypeChoice {
  std::uint16_t score = 0;             // weight / 10 + 2 volume + 20 pallets + 5 overhead, 16 bits
  std::uint8_t assign_sequence = 0;
  char reserved3[11] = {};
  char code[3] = {' ', ' ', ' '};
  char reserved17[25] = {};
};
#pragma pack(pop)
static_assert(sizeof(TrailerTypeChoice) == 42);
static_assert(offsetof(TrailerTypeChoice, code) == 14);

// ---- Allowed arrival intervals ------------------------------------------------------------
struct ArrivalInterval {
  ArrivalInterval* next = nullptr;
  std::int16_t lo = 0;
  std::int16_t hi = 0;
  std::int16_t before = 0;
  std::int16_t after = 0;
};

// Nodes come from blocks of 124, chained into the free list when a block is made; blocks go back
// only when the pool is reset at the start of each pass.
struct IntervalPool {
  struct Block {
    ArrivalInterval nodes[kSchPoolBlockNodes];
  };
  std::vector<std::unique_ptr<Block>> blocks;
  ArrivalInterval* free = nullptr;
};

struct StopScheduleEntry {
  ArrivalInterval* intervals = nullptr;  // null: no allowed arrival
  std::int16_t fixed = 0;                // pre-trip / post-trip of the first and last stop
  std::int16_t leg_drive = 0;
  std::int16_t layover = 0;              // layover and break minutes before the stop
  std::int16_t wait = 0;
  std::int16_t rush = 0;
  std::int16_t service = 0;
  std::int16_t scaled_service = 0;
  std::uint16_t leg_distance = 0;        // tenths
  std::int16_t position = 0;             // window set index (0) during the interval pass, then the position
  std::int16_t base_minutes = 0;         // "Base Time" of the stop's location
  std::int16_t tz_shift = 0;             // first stop's zone minutes less this stop's
  std::uint8_t order_window = 0;         // 1 once an order window replaced the location windows
  char letter = 'S';                     // 'P' when an order delivered here is primary
  std::uint8_t soft = 0;                 // 1: the stop's windows are soft
  std::uint8_t soft_result = 0;
};

// ---- Orders -------------------------------------------------------------------------------
struct OrderWorkArea {
  std::int32_t weight = 0;
  std::uint16_t volume = 0;
  std::uint16_t pieces = 0;
  std::int16_t pallets = 0;
  std::int16_t pickup_start = kSchNoBound;  // week minutes
  std::int16_t pickup_end = kSchNoBound;
  std::int16_t delivery_start = kSchNoBound;
  std::int16_t delivery_end = kSchNoBound;
  std::int16_t pickup_handling = 0;
  std::int16_t delivery_handling = 0;
  char order_class[3] = {' ', ' ', ' '};
};

struct OrderWorkEntry {
  std::int16_t area = -1;           // index into SchState::areas, -1 none
  std::uint8_t pickup_slot = 0xFF;  // 0xFF: entry not used
  std::uint8_t delivery_slot = 0xFF;
  char letter = 'P';                // 'S' for the secondary part of a split order
  std::uint8_t reroute_mark = 0;
  std::uint8_t excluded = 0;
};

// ---- Domicile limits (filled by the re-route from the first stop's domicile) ----------------
struct DomicileLimits {
  std::int16_t max_on_duty = 20160;
  std::int16_t pre_trip = 0;
  std::int16_t post_trip = 0;
  std::int16_t max_drive = 0x7FFF;
  std::int16_t max_shift = 0x7FFF;
  std::int16_t min_layover = 0;
  std::int16_t max_layover = 0;
  std::int16_t break_length = 0;
  std::int16_t max_shift_break = 0x7FFF;
  std::int16_t max_drive_break = 0x7FFF;
  std::int16_t min_shift_break = 0x7FFF;
  std::int16_t min_drive_break = 0x7FFF;
  std::int16_t min_service = 0;
  std::int16_t max_wait_stop = 0x7FFF;
  std::int16_t max_wait_route = 0x7FFF;
  std::int16_t zone_minutes = 0;
  std::int16_t distance_cutoff[2] = {0, 0};
  std::uint8_t team_layovers = 0;
  std::uint8_t max_layovers = 255;
};

// ---- The re-route ---------------------------------------------------------------------------
// One record per stop position of the route being re-routed: the drop data of the stop being
// worked on (record 0 only), the stop's rush periods over the week and its coordinates.
struct StopLegRecord {
  std::int16_t drop_time = 0;
  char first_last = ' ';
  char drop_store = 'N';
  RushList rush;
  std::int32_t longitude = 0;
  std::int32_t latitude = 0;
};

// The working values of one re-route walk. Clock and shift counters are wide: a long leg with a
// short drive limit must neither wrap nor loop; limits are saturated into their fields.
struct RerouteWalk {
  std::int64_t clock = 0;
  std::int64_t shift_duty = 0;     // S
  std::int64_t shift_drive = 0;    // D
  std::int64_t break_duty = 0;     // SB, since the last break
  std::int64_t break_drive = 0;    // DB
  std::int64_t stretch = 0;        // minutes the last layover may still grow
  std::int64_t window_limit = 0;   // minutes the stops since the last layover may still be delayed
  int layover_slot = -1;           // the stop before which the last layover was taken
  int layover_count = 0;
  bool overflow = false;
  std::int64_t rush_total = 0;
  std::int64_t layover_total = 0;
  std::int64_t wait_total = 0;
  char route_type = 'L';           // the working type letter
  // The stop being timed (in `table`) and what sch_find_window found for it.
  StopScheduleEntry* table = nullptr;
  int slot = -1;
  std::int64_t wait = 0;
  std::int64_t slack = 0;
  std::int64_t layover32[kRouteStops] = {};  // layover and break minutes before each slot
};

// The first morning and afternoon arrival of each stop day of the route as last stored: entry
// 2d the morning, 2d + 1 the afternoon of the d-th day with stops (d = 0..13). An ID of blanks is
// an empty entry; minutes count from midnight of the dispatch day.
inline constexpr int kSchFirstArrivals = 28;
struct FirstArrival {
  char location[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::int16_t minute = -1;
};

// ---- Hooks ----------------------------------------------------------------------------------
// A leg between two stops computed elsewhere than over the street network (a table of legs for
// tests and outside checks): 0 with distance (tenths) and minutes, anything else a failed leg.
using SchLegSource = std::function<int(const RecalcStopRecord& from, const RecalcStopRecord& to,
                                       std::uint16_t& distance, std::int16_t& minutes)>;

struct SchHooks {
  void (*show_message)(int number) = nullptr;         // a numbered message with " Ok "
  void (*show_note)(int first, int second) = nullptr;  // a NOTE box of two messages, OK only
  SchLegSource legs;  // unset: legs over the street network or the travel matrix
};

class MtxSearch;

struct SchState {
  PlanningWeek week;
  SequenceBlock seq;
  std::vector<WindowTemplate> templates;
  StopScheduleEntry entries[kRouteStops];
  OrderWorkEntry orders[kRouteOrders];
  OrderWorkArea areas[kRouteOrders];
  DomicileLimits limits;
  std::uint8_t router_request[kSchRouterRequestSize];  // the "comrtr  " command record
  IntervalPool pool;
  WindowWork window_work[6];
  std::vector<TrailerTypeChoice> trailer_types;  // built for the current route class
  std::vector<StopLegRecord> stop_legs;  // per position, during a re-route
  RerouteWalk walk;
  std::int16_t leg_status = 0;
  FirstArrival first_arrivals[kSchFirstArrivals];  // what the leg times of the last re-route left (701, 751)
  char stop_ids[kRouteStops][8] = {};  // location IDs by position, noted by the re-route
  SchHooks hooks;
  // The leg search's workspace and the row it lays the legs into, kept between legs.
  std::unique_ptr<MtxSearch> leg_search;
  std::vector<std::uint8_t> leg_row;

  SchState();
  ~SchState();
};

SchState& sch_state();

// Clears the work areas of one recalculation (entries, order work, limits) and empties the pool.
void sch_work_reset();

// Reads the router request "comrtr  " of the environment into the state, the command-record
// defaults when the environment has none.
void sch_read_router_request();
