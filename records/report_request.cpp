#include "records/report_request.h"

#include <cstring>
#include <vector>

#include "process/app_process.h"
#include "records/env_file.h"
#include "records/rec_param.h"

ReportRequestHooks& rpt_request_hooks() {
  static ReportRequestHooks hooks;
  return hooks;
}

namespace {

// Number of whole IDs among the list's used bytes.
std::size_t marked_count(const PstListView& list) {
  return list.id_len > 0 ? list.ids.size() / static_cast<std::size_t>(list.id_len) : 0;
}

void switch_to_reports(const PstListView& list) {
  if (auto f = rpt_request_hooks().switch_program) f(kProgReports, list);
}

}  // namespace

std::int16_t rpt_build_route_request(const PstListView& list, RouteReportRequest& r) {
  std::memcpy(r.key, kRouteReportKey, 8);
  rec_command_defaults(&r, env_state().header);
  std::memcpy(r.route_file, env_state().route_name, 8);
  const std::size_t n = marked_count(list);
  if (n > kReportRoutesMax) return kStatusTooManyRoutes;
  const std::size_t take = list.id_len < 6 ? static_cast<std::size_t>(list.id_len) : 6;
  for (std::size_t i = 0; i < n; ++i) {
    std::memcpy(r.route_ids[i], list.ids.data() + i * static_cast<std::size_t>(list.id_len), take);
  }
  return kStatusRouteReport;
}

std::int16_t rpt_request_route_report(const PstListView& list) {
  RouteReportRequest r;
  std::int16_t status = rpt_build_route_request(list, r);
  KeyedFile* env = env_state().file;
  if (status > 2000 && (env == nullptr || kf_write(env, &r, 8, sizeof r) < 0)) {
    status = kStatusWriteFailed;
  }
  app_status() = status;
  if (status > 2000) switch_to_reports(list);
  return status;
}

std::int16_t rpt_request_list_report(const PstListView& list) {
  KeyedFile* env = env_state().file;
  EnvReportRequest r;
  std::memcpy(r.key, kEnvReportKey, 8);
  rec_command_defaults(&r, env_state().header);
  // The stored request keeps the user's report selection from the last time.
  EnvReportRequest stored = r;
  if (env != nullptr && kf_read(env, &stored, sizeof stored, 8, 8) == static_cast<int>(sizeof stored)) {
    r = stored;
  }
  std::int16_t status = kStatusEnvReport;

  // The list fields always describe this request's list: a report with no marks, or of the
  // other kind of list, must not hand the report writer the IDs of an earlier one.
  r.node_list = 'N';
  r.location_list = 'N';
  r.list_bytes = 0;
  r.id_len = 0;
  if (!list.ids.empty()) {
    (list.kind == 'n' ? r.node_list : r.location_list) = 'Y';
    r.id_len = list.id_len;
    r.list_bytes = static_cast<std::int32_t>(list.ids.size());
    std::vector<std::uint8_t> ids(8 + list.ids.size());
    std::memcpy(ids.data(), kReportListKey, 8);
    std::memcpy(ids.data() + 8, list.ids.data(), list.ids.size());
    if (env == nullptr || ids.size() > static_cast<std::size_t>(kKfMaxRecord) ||
        kf_write(env, ids.data(), 8, static_cast<int>(ids.size())) < 0) {
      status = kStatusWriteFailed;
    }
  } else if (env != nullptr) {
    kf_erase(env, kReportListKey, 8);  // not there is fine
  }
  if (status > 2000 && (env == nullptr || kf_write(env, &r, 8, sizeof r) < 0)) {
    status = kStatusWriteFailed;
  }
  app_status() = status;
  if (status > 2000) switch_to_reports(list);
  return status;
}
