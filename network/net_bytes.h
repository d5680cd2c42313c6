// Little-endian field access for the byte layouts of this subsystem's records and files.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "records are stored little-endian");

inline std::int16_t net_get16(const std::uint8_t* p) {
  std::int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline std::uint16_t net_getu16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline std::int32_t net_get32(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void net_put16(std::uint8_t* p, std::int32_t v) {
  auto w = static_cast<std::uint16_t>(v);
  std::memcpy(p, &w, 2);
}
inline void net_put32(std::uint8_t* p, std::int32_t v) { std::memcpy(p, &v, 4); }

// 16-bit label arithmetic of the search and the trip totals.
inline std::uint16_t net_sat_add(std::uint16_t a, std::uint16_t b, std::uint32_t cap) {
  std::uint32_t s = std::uint32_t{a} + b;
  return static_cast<std::uint16_t>(s > cap ? cap : s);
}
