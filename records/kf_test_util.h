// Helpers shared by the keyed-file tests: a scratch directory and raw access to file bytes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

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
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
inline void spit(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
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
