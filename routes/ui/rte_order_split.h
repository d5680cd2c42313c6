// The Routed Order Split: part of one order of the route being edited goes to the same order in
// another route (one that exists, or a new one of the ID given), by a percentage or by the
// quantities that move; the larger part is marked Primary and the smaller Secondary. Both routes
// are written together, in one held update of the route file.
#pragma once

#include <cstdint>
#include <functional>

#include "records/kf.h"
#include "records/route_record.h"
#include "routes/route_copy_orders.h"

namespace kit {
struct Form;
}

inline constexpr int kRteSplitHelp = 112;
inline constexpr int kRteSplitExecute = 258;
inline constexpr std::int16_t kRteSplitBothOrNeither = 411, kRteSplitTooMuch = 412, kRteSplitSameRoute = 634;
inline constexpr std::int16_t kRteSplitDone = 591;
inline constexpr std::int16_t kRteSplitNotPlaced = -1;  // the order's placement was cancelled

struct SplitRequest {
  char from_id[7] = {}, to_id[7] = {}, order_id[11] = {}, order_class[4] = {};
  std::int16_t percentage = 0;
  std::int32_t from_weight = 0, from_volume = 0, from_pieces = 0;
  std::int16_t from_pallets = 0;
  std::int32_t to_weight = 0, to_volume = 0, to_pieces = 0;
  std::int16_t to_pallets = 0;
};

// The request of entry `entry` of the route: its IDs and quantities, nothing to move yet.
void rte_split_request(const RouteRecord& route, int entry, SplitRequest& request);
// Told the 6-character ID of each route just before it is written.
using RteBeforeWrite = std::function<void(const char* id6)>;

// Splits: 0 when both routes were written after the net change was accepted (the route is then
// as the file holds it), -1 when the order's placement in the target was cancelled or the net
// change rejected (nothing changed), else the message with the
// route as it was: 411, 412, 571 the target unreadable, 6475 it is damaged, 554 its stops would
// pass 72, 565 its order entries are full, 572 or 699 a write refused.
std::int16_t rte_split_execute(KeyedFile* route_file, int entry, RouteRecord& route, SplitRequest& request,
                               const RteStopChooser& choose, const RteBeforeWrite& before_write = {});
// The route an order goes to, read from the file, or a new route of that ID (6 characters)
// when the file has none: 0, 571 when it cannot be read, 6475 when it is damaged.
std::int16_t rte_read_transfer_target(KeyedFile* route_file, const char* id6, RouteRecord& target);
// Orders moved or split from `route` (as it was: `saved`) into `target` (as it was read:
// `saved_target`): both written at once in one held update, as they stand. 0 with both as the
// file then holds them; 572 when a write failed (not shown), or -1 when the edition refused it
// (shown), with both as they were and neither written.
std::int16_t rte_commit_transfer(RouteRecord& target, const RouteRecord& saved_target, RouteRecord& route,
                                 const RouteRecord& saved);
// The quantities after the copy: the source entry keeps what does not move, the target entry
// gets what moves (added to what it held when the copy merged the order into it), and the split
// marks.
void rte_split_adjust_quantities(SplitRequest& request, RouteRecord& source, RouteRecord& target, bool merged,
                                 int entry);

// What the Move and Split dialogs share. The To route field must hold another route than
// `from_id6` and a valid ID; leaving it otherwise sounds the tone and shows why.
void rte_transfer_target_check(kit::Form& form, int to_field, char* to_id6, const char* from_id6);
// Runs the dialog until Close. Execute (or Alt-X) copies the typed `to_id6` into `request_to_id`
// and calls `execute`, whose message (> 0) is shown; after one success every further button
// only shows 591. `note`, when given, is a message of the run shown after a success (> 0).
// True when executed.
bool rte_transfer_dialog_run(kit::Form& form, int execute_code, char* request_to_id, const char* to_id6,
                             const std::function<std::int16_t()>& execute, const std::int16_t* note = nullptr);
// The dialog over the current route file: 1 when a split was executed.
int rte_routed_order_split(int entry, RouteRecord& route, const RteBeforeWrite& before_write = {});
