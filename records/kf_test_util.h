// Helpers shared by the keyed-file tests: a scratch directory and raw access to file bytes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kftest {

using Bytes = std::vector<std::uint8_t>;

inline int word(const Bytes& b, std::size_t off) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b.at(off) | (b.at(off + 1) << 8)));
}
inline void put_word(Bytes& b, std::size_t off, int v) {
  b.at(off) = static_cast<std::uint8_t>(v & 0xFF);
  b.at(off + 1) = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

inline Bytes slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  Bytes b(static_cast<std::size_t>(in.tellg() > 0 ? static_cast<std::size_t>(in.tellg()) : 0));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return b;
}
inline void spit(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Copy-on-write: no page the old file's current header reaches (nor that header's slot) was
// changed in the new file. Returns the first page that was, or -1.
inline int overwritten_page(const Bytes& before, const Bytes& after, int page_size,
                            const std::vector<bool>& in_use, int slot) {
  auto same = [&](std::size_t p) {
    std::size_t off = p * static_cast<std::size_t>(page_size);
    if (after.size() < off + page_size) return false;
    return std::equal(before.begin() + static_cast<std::ptrdiff_t>(off),
                      before.begin() + static_cast<std::ptrdiff_t>(off + page_size),
                      after.begin() + static_cast<std::ptrdiff_t>(off));
  };
  if (!same(static_cast<std::size_t>(slot))) return slot;
  for (std::size_t p = 0; p < in_use.size(); ++p) {
    if (in_use[p] && !same(p)) return static_cast<int>(p);
  }
  return -1;
}

// A fresh directory per test; fsync is off because tests check ordering, not the disk.
class KfDir : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KVDESK_FSYNC", "0", 1);
    char tmpl[] = "/tmp/kftestXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

}  // namespace kftest
