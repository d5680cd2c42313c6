// Copy Order of the route list: the order entries of the marked routes (or of every route)
// become order records of an order file, each taking its data from the first of up to six
// source order files that holds it, merged into an order the output holds already, or built
// from the entry. With delete set, what the routes carry leaves the source files. Output and
// sources commit in held batches, the sources only after the output's batch committed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "records/order_record.h"
#include "records/route_record.h"
#include "shell/browse_list.h"

inline constexpr std::int16_t kFilSourceCannotOpen = 518, kFilSourceMissing = 652, kFilNamedTwice = 660;
inline constexpr std::int16_t kFilRouteNotFound = 571, kFilNotAvailable = 8590;
inline constexpr int kFilOrderSources = 6;

struct FilCopyOrdersRequest {
  std::string output_path;                // DOS path of the output order file (it must exist)
  std::vector<std::string> source_paths;  // up to six DOS paths, searched in this order
  bool delete_after = false;              // take what the routes carry out of the sources
  // After each batch that reached the output: the entries copied and source orders erased.
  std::function<void(int copied, int deleted)> progress;
};

// The quantities of an order after an entry's are added (merge) or taken away (delete from a
// source). Added sums stop at each field's largest value and never go below 0; taking away
// sets a quantity that would go below 0 (volume and pieces: below the entry's) to 0.
void fil_add_order_quantities(OrderRecord& order, const RouteOrderEntry& entry);
void fil_subtract_order_quantities(OrderRecord& order, const RouteOrderEntry& entry);

// Runs Copy Order over the route list. The current order file is closed for the run and opened
// again afterwards (the order lists follow the new handle). 0 or the status that ended the run:
// 589 output, 518 a source, 571 a marked route that cannot be read, 746, 572, 573, 900, 8590
// (no order builder installed). `copied` and `deleted` receive what committed.
std::int16_t fil_copy_route_orders(RecordList& routes, const FilCopyOrdersRequest& request, int* copied,
                                   int* deleted);

// The " Copy Order " dialog of the route list. Always 0.
int fil_copy_orders_dialog(RecordList& routes);
