#include "network/net_formulas.h"

#include <algorithm>
#include <cstdlib>

namespace {

// 10000 x cos(k degrees) for k = 0..90, rounded; the extra 0 lets the interpolation read T[d+1]
// at 90 degrees.
constexpr std::uint16_t kCosine[92] = {
    10000, 9998, 9994, 9986, 9976, 9962, 9945, 9925, 9903, 9877, 9848, 9816,
    9781,  9744, 9703, 9659, 9613, 9563, 9511, 9455, 9397, 9336, 9272, 9205,
    9135,  9063, 8988, 8910, 8829, 8746, 8660, 8572, 8480, 8387, 8290, 8192,
    8090,  7986, 7880, 7771, 7660, 7547, 7431, 7314, 7193, 7071, 6947, 6820,
    6691,  6561, 6428, 6293, 6157, 6018, 5878, 5736, 5592, 5446, 5299, 5150,
    5000,  4848, 4695, 4540, 4384, 4226, 4067, 3907, 3746, 3584, 3420, 3256,
    3090,  2924, 2756, 2588, 2419, 2250, 2079, 1908, 1736, 1564, 1392, 1219,
    1045,  872,  698,  523,  349,  175,  0,    0,
};

std::int64_t abs64(std::int64_t v) { return v < 0 ? -v : v; }

}  // namespace

std::int16_t net_longitude_scale(std::int32_t latitude) {
  std::int64_t a = abs64(latitude);
  std::int64_t d = a / 10000;
  std::int64_t f = a - 10000 * d;
  if (d > 90 || f >= 10000) {
    d = 90;
    f = 0;
  }
  std::uint32_t hi = kCosine[d];
  std::uint32_t lo = kCosine[d + 1];
  std::uint32_t drop = (static_cast<std::uint32_t>(f) * (hi - lo) + 5000) / 10000;
  return static_cast<std::int16_t>(hi - drop);
}

std::uint16_t net_isqrt(std::int32_t n) {
  constexpr std::int32_t kTop = 2147395600;  // 46340 squared
  if (n > kTop) n = kTop;
  if (n <= 0) return 0;
  if (n <= 2) return 1;
  std::int64_t low = 1, high, guess;
  if (n <= 261121) {
    high = 511;
    guess = 256;
  } else {
    high = 46340;
    guess = 23170;
  }
  while (high - low > 1) {
    std::int64_t sq = guess * guess;
    if (sq > n) {
      high = guess;
    } else if (sq < n) {
      low = guess;
    } else {
      return static_cast<std::uint16_t>(guess);
    }
    guess = low + (high - low) / 2;
  }
  // low^2 < n < high^2 with high = low + 1: take the nearer one. n lies nearer to low when
  // n - low^2 < high^2 - n; the two are never equal for integers.
  std::int64_t below = n - low * low;
  std::int64_t above = high * high - n;
  return static_cast<std::uint16_t>(below < above ? low : high);
}

std::uint16_t net_straight_line_distance(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                         std::int32_t y2, bool kilometres) {
  const std::int64_t f = kilometres ? 89829 : 144566;
  const std::int64_t e = kilometres ? 4001 : 2486;
  std::int64_t dlat = std::min<std::int64_t>(abs64(std::int64_t{y1} - y2), 500000);
  std::int64_t dlon = std::min<std::int64_t>(abs64(std::int64_t{x1} - x2), 600000);
  std::int64_t y = std::min<std::int64_t>((dlat * e + 18000) / 36000, 26000);
  // The mean latitude rounds down, as an arithmetic shift of the 32-bit sum did.
  std::int64_t mean = (std::int64_t{y1} + y2) >> 1;
  std::int64_t s = net_longitude_scale(static_cast<std::int32_t>(mean));
  std::int64_t x;
  if (dlon < 200000) {
    x = (dlon * s + f / 2) / f;
  } else {
    x = (f / 2 + dlon * (s / 10)) / f * 10;
  }
  x = std::min<std::int64_t>(x, 36000);
  return net_isqrt(static_cast<std::int32_t>(x * x + y * y));
}

void net_offset_point(std::int32_t x, std::int32_t y, std::int32_t offsets, bool kilometres,
                      std::int32_t* out_x, std::int32_t* out_y) {
  const std::int64_t d = kilometres ? 4001 : 2486;
  const std::int64_t k = kilometres ? 89829 : 144566;
  std::int64_t east = static_cast<std::int16_t>(offsets & 0xFFFF);
  std::int64_t north = static_cast<std::int16_t>((static_cast<std::uint32_t>(offsets) >> 16) & 0xFFFF);
  std::int64_t ny = y + (north * 36000) / d;
  std::int64_t w = net_longitude_scale(static_cast<std::int32_t>((y + ny) >> 1));
  // At the poles the scale is 0; one unit keeps the division defined.
  if (w <= 0) w = 1;
  std::int64_t nx = x - (east * k) / w;
  *out_x = static_cast<std::int32_t>(std::clamp<std::int64_t>(nx, INT32_MIN, INT32_MAX));
  *out_y = static_cast<std::int32_t>(std::clamp<std::int64_t>(ny, INT32_MIN, INT32_MAX));
}

std::int32_t net_link_travel_time(std::int16_t distance, char link_type, std::int16_t speed,
                                  const NetSettings& s) {
  std::int32_t v = speed;
  if (link_type >= '1' && link_type <= '9') v = s.type_speed[link_type - '1'];
  if (v <= 0) return 60000;
  std::int32_t t = (std::int32_t{distance} * 60 + v / 2) / v;
  return t > 60000 ? 60000 : t;
}

std::int32_t net_link_cost(std::int16_t distance, std::int32_t travel_time, std::int16_t toll,
                           const NetSettings& s) {
  // The travel time is taken as the 0..60000 it is, not as a signed 16-bit word, so a slow
  // link costs more than a fast one instead of wrapping to a negative time.
  std::int64_t time_part = (std::int64_t{travel_time} * s.cost_per_hour + 300) / 600;
  std::int64_t dist_part = (std::int64_t{distance} * s.cost_per_mile + 5) / 10;
  std::int64_t cost = (time_part + dist_part + toll + 50) / 100;
  if (cost < 0 || cost > 65534) return 65534;
  return static_cast<std::int32_t>(cost);
}

std::uint16_t net_add_deviation(std::uint16_t distance, const NetSettings& s) {
  std::int64_t v = (std::int64_t{distance} * (100 + s.deviation) + 50) / 100;
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 65535));
}

std::int16_t net_minutes_by_speed_bands(std::uint16_t distance, const NetSettings& s) {
  auto limit = [](std::int16_t l) -> std::int32_t {
    if (l >= 6553) return 65530;
    return l < 0 ? 0 : l * 10;
  };
  // A band speed below 1 would divide by zero; the slowest valid speed stands in for it.
  auto speed = [](std::int16_t v) -> std::int32_t { return v < 1 ? 1 : v; };
  if (distance == 0) return 0;
  std::int32_t d = std::min<std::int32_t>(distance, 10000);
  const std::int32_t l1 = limit(s.band_limit[0]);
  const std::int32_t l2 = limit(s.band_limit[1]);
  std::int32_t minutes = 0;
  if (d > l2) {
    minutes += (d - l2) * 6 / speed(s.band_speed[2]);
    d = l2;
  }
  if (d > l1) {
    minutes += (d - l1) * 6 / speed(s.band_speed[1]);
    d = l1;
  }
  minutes += d * 6 / speed(s.band_speed[0]);
  return static_cast<std::int16_t>(std::min(minutes, 8191));
}

std::uint16_t net_trip_cost(std::uint16_t distance, std::int16_t minutes, std::int16_t extra,
                            const NetSettings& s) {
  // The distance enters as a signed 16-bit word, as everywhere in the cost formulas.
  std::int64_t dist = static_cast<std::int16_t>(distance);
  std::int64_t v = ((std::int64_t{minutes} * s.cost_per_hour + 30) / 60 +
                    (dist * s.cost_per_mile + 5) / 10 + extra + 50) /
                   100;
  if (v < 0 || v > 65534) return 65534;
  return static_cast<std::uint16_t>(v);
}
