/*
 * Moves the network settings between the environment header's raw bytes and a NetSettings, with
 * the two functions using the same offsets in mirror image, so a change to one must be made in the
 * other.
 */
#include "network/net_settings.h"

#include "network/net_bytes.h"

NetSettings net_settings_from_header(const std::uint8_t* h) {
  NetSettings s;
  s.criterion = static_cast<char>(h[40]);
  s.kilometres = h[41] != 0;
  s.min_trip_minutes = net_get16(h + 42);
  s.deviation = net_get16(h + 44);
  s.band_limit[0] = net_get16(h + 58);
  s.band_limit[1] = net_get16(h + 60);
  // Three speeds fill bytes 62 to 67 and nine more fill 68 to 85, ending just before path_mode at
  // 86.
  for (int i = 0; i < 3; ++i) s.band_speed[i] = net_get16(h + 62 + 2 * i);
  for (int i = 0; i < 9; ++i) s.type_speed[i] = net_get16(h + 68 + 2 * i);
  s.path_mode = static_cast<char>(h[86]);
  s.cutover[0] = net_get16(h + 116);
  s.cutover[1] = net_get16(h + 118);
  s.in_memory = h[142];
  s.cost_per_mile = net_get16(h + 144);
  s.cost_per_hour = net_get16(h + 146);
  return s;
}

void net_settings_to_header(const NetSettings& s, std::uint8_t* h) {
  h[40] = static_cast<std::uint8_t>(s.criterion);
  // Any nonzero byte reads as true but is stored as 1, so a 5 comes back as 1.
  h[41] = s.kilometres ? 1 : 0;
  net_put16(h + 42, s.min_trip_minutes);
  net_put16(h + 44, s.deviation);
  net_put16(h + 58, s.band_limit[0]);
  net_put16(h + 60, s.band_limit[1]);
  for (int i = 0; i < 3; ++i) net_put16(h + 62 + 2 * i, s.band_speed[i]);
  for (int i = 0; i < 9; ++i) net_put16(h + 68 + 2 * i, s.type_speed[i]);
  h[86] = static_cast<std::uint8_t>(s.path_mode);
  net_put16(h + 116, s.cutover[0]);
  net_put16(h + 118, s.cutover[1]);
  h[142] = s.in_memory;
  net_put16(h + 144, s.cost_per_mile);
  net_put16(h + 146, s.cost_per_hour);
}
