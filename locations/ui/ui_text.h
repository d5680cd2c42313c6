// Fixed-width texts as the location screens move them between records and fields: blank-padded,
// not terminated.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

namespace loc_ui {

inline std::string bytes(const void* p, int n) { return std::string(static_cast<const char*>(p), std::size_t(n)); }

inline std::string fitted(std::string t, int width) {
  t.resize(std::size_t(std::max(width, 0)), ' ');
  return t;
}

inline std::string trimmed(const std::string& t) {
  const std::size_t a = t.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : t.substr(a, t.find_last_not_of(' ') - a + 1);
}

// The text into `width` bytes, cut or blank-padded.
inline void put_fitted(char* out, const std::string& t, int width) {
  const std::size_t w = std::size_t(std::max(width, 0));
  const std::size_t n = std::min(t.size(), w);
  std::memcpy(out, t.data(), n);
  std::memset(out + n, ' ', w - n);
}
inline void put_fitted(unsigned char* out, const std::string& t, int width) {
  put_fitted(reinterpret_cast<char*>(out), t, width);
}

}  // namespace loc_ui
