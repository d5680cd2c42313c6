// Report requests: the Reports buttons of the route, location and node lists write a request
// for the suite's report writer into the environment as a command record, then switch to it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/record_layout.h"
#include "records/state_stack.h"

#pragma pack(push, 1)
struct RouteReportRequest {  // "comrptr "
  char key[8];
  char flag;
  char selection[25];
  char route_file[8];
  char blanks42[88];
  char route_ids[12][6];
  char output;
  char blanks203[8];
};
struct EnvReportRequest {  // "comrpte "
  char key[8];
  char flag;
  char selection[25];
  char node_list;      // 'Y' when a node ID list is handed over
  char location_list;  // 'Y' when a location ID list is handed over
  std::int32_t list_bytes;
  std::int16_t id_len;
  char output;
  char blanks43[9];
};
#pragma pack(pop)
static_assert(sizeof(RouteReportRequest) == 211);
KV_FIELD_AT(RouteReportRequest, route_file, 34);
KV_FIELD_AT(RouteReportRequest, route_ids, 130);
KV_FIELD_AT(RouteReportRequest, output, 202);
static_assert(sizeof(EnvReportRequest) == 52);
KV_FIELD_AT(EnvReportRequest, node_list, 34);
KV_FIELD_AT(EnvReportRequest, location_list, 35);
KV_FIELD_AT(EnvReportRequest, list_bytes, 36);
KV_FIELD_AT(EnvReportRequest, id_len, 40);
KV_FIELD_AT(EnvReportRequest, output, 42);

inline constexpr char kRouteReportKey[] = "comrptr ";
inline constexpr char kEnvReportKey[] = "comrpte ";
inline constexpr char kReportListKey[] = "comrptl ";
inline constexpr int kReportRoutesMax = 12;

inline constexpr std::int16_t kStatusRouteReport = 2008;
inline constexpr std::int16_t kStatusEnvReport = 2004;
inline constexpr std::int16_t kStatusTooManyRoutes = 681;
inline constexpr std::int16_t kStatusWriteFailed = 572;

// The switch to the report writer, registered by the desk (it holds the program context and the
// map state the switch saves). It does not return.
struct ReportRequestHooks {
  void (*switch_program)(std::int16_t next, const PstListView& list) = nullptr;
};
ReportRequestHooks& rpt_request_hooks();

// Builds the route report request from the list's marked IDs: 2008, or 681 with more than 12.
std::int16_t rpt_build_route_request(const PstListView& list, RouteReportRequest& r);

// The Reports button of the Route List (a list of kind 'r') and of the Location and Node
// Lists. Each writes its request into the open environment, sets app_status to the request
// (2008, 2004) and switches to the report writer; when it returns, the result is app_status:
// the message to show (681 or 572).
std::int16_t rpt_request_route_report(const PstListView& list);
std::int16_t rpt_request_list_report(const PstListView& list);
