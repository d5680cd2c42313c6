// Temporary host directories serving as drives in the tests of the DOS layer and its users.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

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

// The process-wide state a test can change on its way: the DOS drive table with the current drive
// and directories, and the host's working directory. Every test executable takes it before each
// test and puts it back after it (tests/support/test_main.cpp), so the tests of one executable
// pass in any order in one process as they do one by one.
class ProcessState {
 public:
  ProcessState();  // takes the state as it is now
  void restore() const;

 private:
  bool drives_ready_;
  std::array<std::string, 26> roots_;
  std::array<std::vector<std::string>, 26> directories_;
  int current_;
  std::string host_cwd_;
};

}  // namespace dos::testing
