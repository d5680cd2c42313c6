// The DOS layer's program-wide state, one struct behind one accessor. Internal to platform/dos.
#pragma once

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dos {

// One entry of a directory search, taken when the search starts.
struct FoundName {
  std::string name;  // DOS form, at most 12 characters
  std::uint8_t attributes = 0;
  std::uint16_t time = 0, date = 0;
  std::int32_t size = 0;
};

struct DirectorySearch {
  std::vector<FoundName> entries;
  std::size_t next = 0;
};

struct DosState {
  bool drives_ready = false;
  std::array<std::string, 26> roots;                     // host directory per drive, "" = none
  std::array<std::vector<std::string>, 26> directories;  // current directory per drive
  int current = 2;                                       // C:

  // Directory searches run through find first/next; the search state travels in the
  // reserved bytes of the caller's find record as a search number.
  std::map<std::uint32_t, DirectorySearch> searches;
  std::uint32_t next_search = 1;

  // Streams opened on the printer port, and whether each came from popen.
  std::map<std::FILE*, bool> printer_streams;

  // A fixed clock for tests and scripted runs; the host clock when empty.
  std::optional<std::time_t> fixed_time;

  volatile std::sig_atomic_t break_flag = 0;
};

DosState& dos_state();

// Makes sure the drive table has been read from the environment.
void ensure_drives();

}  // namespace dos
