// The hand-over to the router program: the Order Zone Routing form over a zone's orders, the
// zoned order file it fills (orders of a higher frequency split into single copies), the router
// request "comrtr  " and the program switch. The zone hand-over of route building and the zone
// drawn on the map write the same request.
#pragma once

#include <cstdint>
#include <vector>

#include "records/router_request_record.h"
#include "routebuild/bld_zone_summary.h"

struct KeyedFile;

inline constexpr int kBldRouterFormHelp = 44;
inline constexpr std::int16_t kMsgIdInvalid = 526, kMsgNoOrderName = 124, kMsgFileExists = 408;
inline constexpr std::int16_t kMsgOrderFileNotCreated = 614, kMsgOrderFileNotOpened = 728;

// The working block of the Order Zone Routing form, all zero at the start of each request.
struct RouterFormBlock {
  std::int16_t separate = 0;         // "Separate Order Frequencies"
  std::int16_t violate = 0;          // "Violate Windows"
  std::int16_t save_statistics = 0;  // "Save Router Statistics"
  std::int16_t delete_orders = 0;    // "Delete Orders From Current Group"
  std::int16_t show_new_groups = 0;  // "Display New Groups in Graphics"
  char order_name[8] = {};           // upper case, blank-padded
  char route_name[8] = {};
};

// The program switch to the router, installed by the desk (it holds what the switch saves). It
// does not return in the desk; a test's hook may.
struct BldRouterHooks {
  void (*switch_program)(std::int16_t next) = nullptr;
};
BldRouterHooks& bld_router_hooks();

// The form until it is cancelled (0) or the request handed over (the program ends there).
int bld_router_request(std::vector<ZoneOrderNode>& list);
// 1 for OK, 0 for Cancel or Esc.
int bld_router_request_form(RouterFormBlock& block);
// The form's leave check on OK: the message of the first name that does not pass (0 when both
// do). Nothing is created here.
std::int16_t bld_check_order_file_name(RouterFormBlock& block);
// A name the user types or a zone code that is to name a file in the environment's directory:
// a plain DOS file name of 1 to 8 characters (no drive, separator, dot or wildcard). 0, or 613.
std::int16_t bld_check_file_name(const char* name, int width);
// Reads "comrtr  " (its defaults when it is missing) into `r`; 1 when it was stored.
int bld_read_router_request(RouterRequestRecord& r);
// Writes the 220 bytes back: 0, or the write's status.
std::int16_t bld_store_router_request(const RouterRequestRecord& r);
// The request of the Order Zone Routing form, then the header's violate-windows byte: 0, or the
// message of the write that failed.
std::int16_t bld_write_router_request(const char* order8, const char* route8, std::int16_t save_statistics,
                                      std::int16_t show_new_groups, std::int16_t violate);
// Creates the zoned order file, fills it, writes the request and switches. 1 when it did not go
// (its message shown; the form is shown again).
int bld_switch_to_router(RouterFormBlock& block, std::vector<ZoneOrderNode>& list);
// Fills the zoned order file from the current order file, in held batches: each order once, or
// split into single copies when `separate` is set and its frequency is above 1; with `remove`
// the orders are erased from the current order file once every copy is in the zoned file. 0, or
// the message of the first failure (the zoned file then holds no complete hand-over).
std::int16_t bld_split_frequencies(KeyedFile* zoned, std::int16_t separate, std::int16_t remove,
                                   const std::vector<ZoneOrderNode>& list, bool* capped = nullptr);
