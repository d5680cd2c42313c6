// Site analysis: the position of a new domicile for the deliveries of up to twelve order files.
// Every distinct destination of their orders becomes a travel-weighted centre of all
// destinations; the cloud of centres is contracted by inverse-distance averaging until its mean
// stops moving, and the mean is stored as a new location of type "DOM". A log beside the
// environment lists the destinations that could not be used and the statistics of the run.
//
// The engine draws nothing: the screen that runs it shows the counters and the result through
// the hooks of SitDisplay.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "network/mtx_file.h"
#include "network/net_settings.h"

inline constexpr int kSitOrderFiles = 12;
inline constexpr int kSitMaxFailedSites = 50;
inline constexpr int kSitMaxPasses = 19;

// Statuses (numbered messages) of the analysis.
inline constexpr std::int16_t kSitBlankDomicile = 534;
inline constexpr std::int16_t kSitDomicileExists = 570;
inline constexpr std::int16_t kSitOrderFileMissing = 652;
inline constexpr std::int16_t kSitOrderFileUnopened = 728;
inline constexpr std::int16_t kSitOrderFileEmpty = 123;
inline constexpr std::int16_t kSitOrderFileTwice = 660;
inline constexpr std::int16_t kSitNoOrderFile = 124;
inline constexpr std::int16_t kSitOrderFileUnread = 671;
inline constexpr std::int16_t kSitOrderReadError = 571;
inline constexpr std::int16_t kSitNoLocation = 593;
inline constexpr std::int16_t kSitNodeNotInMatrix = 701;
inline constexpr std::int16_t kSitTripFailed = 751;
inline constexpr std::int16_t kSitOneDestination = 7522;
inline constexpr std::int16_t kSitNoDestination = 7523;
inline constexpr std::int16_t kSitUserBreak = 900;

// The trip marks of a destination.
inline constexpr std::int32_t kSitTripFailedMark = -1;
inline constexpr std::int32_t kSitSiteNotInMatrix = -2;

// The twelve order file names of the form, 8 characters each, stored 9 apart.
using SitOrderNames = char[kSitOrderFiles][9];

// One distinct destination location, in the order its first order was met.
struct SiteDestination {
  char location[8];
  double longitude = 0;  // degrees, positive west
  double latitude = 0;
  std::int16_t offset_east = 0;  // from its node, tenths
  std::int16_t offset_north = 0;
  char node[8];
  std::int32_t weight = 0;
  // The trip from the current site: its distance in tenths (the whole unsigned range of a
  // trip), kSitTripFailedMark when it failed, kSitSiteNotInMatrix for a site without a node.
  std::int32_t trip_distance = 0;
  std::int16_t trip_minutes = 0;
};

struct SitPoints {
  std::vector<double> x;  // longitude, degrees
  std::vector<double> y;  // latitude
};

// How a run shows its progress and its result.
struct SitDisplay {
  std::function<void()> open_statistics;
  std::function<void(int processed)> processed;
  std::function<void(int pass)> iterations;
  // The new domicile, latitude and longitude in degrees with east positive.
  std::function<void(double latitude, double longitude_east)> coordinates;
  std::function<void()> close_statistics;
};

// Centres the part of a blank-padded field up to its last non-blank character in place.
void sit_center_text(char* text, int width);

// The domicile ID of the form (normalised in place): 0, 534 blank, the ID check's message, or
// 570 when a location has that ID.
std::int16_t sit_check_domicile(char* id8);
// The order files named in the form, in the current order-file directory: 0, or the first
// failure (124 none named; a name that is no file name gets that check's message; 660 named
// twice; 652 missing; 728 cannot be opened or read; 123 no order).
std::int16_t sit_open_order_files(SitOrderNames names);

// The destinations of the orders of the named files. 0, 671 a file cannot be opened, 571 a
// file cannot be read through, 900 user break. A destination that is no location is logged.
std::int16_t sit_read_orders(const SitOrderNames names, std::vector<SiteDestination>& out);

// The trips from destination `site` to every destination. Returns the number of failed
// destinations; a site whose node is not in the matrix is marked and 0 returned.
int sit_matrix_distances_from_site(const MatrixHandle& h, const NetSettings& s, std::size_t site,
                                   std::vector<SiteDestination>& destinations);
// The travel-weighted centre of site i from the trips just computed: the destinations weighted
// by their weight over the trip's average speed. Without a usable trip the site's own place.
void sit_weighted_step(std::size_t i, const std::vector<SiteDestination>& destinations, SitPoints& out);
// Point i of the next pass: the inverse-distance-weighted mean of all points of `from`, the
// points at distance 0 left out; it stays where it is when every other point coincides with it.
void sit_distance_step(std::size_t i, const SitPoints& from, SitPoints& to);
std::pair<double, double> sit_centroid(const SitPoints& points);

// The log: opened with its heading (0 or the report's failure), a failure line, closed.
std::int16_t sit_log(const char* domicile8);
void sit_log_failure(const char* id8, int message);

// The whole analysis. 0 when the new domicile was written, else the status that ended it.
std::int16_t sit_run_analysis(const char* domicile8, const SitOrderNames names, const SitDisplay& display = {});
