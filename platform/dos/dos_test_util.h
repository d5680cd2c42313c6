// Temporary host directories serving as drives in the tests of the DOS layer and its users.
#pragma once

#include <string>
#include <string_view>

namespace dos::testing {

// A fresh host directory, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Creates a file (and its directories) below the directory, holding `content`.
  std::string write(std::string_view relative, std::string_view content = "") const;
  std::string mkdir(std::string_view relative) const;
  std::string read(std::string_view relative) const;

 private:
  std::string path_;
};

}  // namespace dos::testing
