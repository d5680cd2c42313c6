// The system-file calls under the keyed-file engine, with a test hook that makes the N-th write
// fail or tear (write only a prefix) and every later write fail, as if the program had died
// there. The crash tests use it to prove that every commit is all or nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kf_io {

enum class Fault { None, Fail, Tear };

struct State {
  long writes = 0;            // writes issued so far (counted whether or not a fault is armed)
  long fault_at = 0;          // 1-based number of the write that faults; 0 = none armed
  Fault fault = Fault::None;
  std::size_t tear_bytes = 0; // bytes of a torn write that reach the file (capped below its size)
  bool dead = false;          // after the fault every write and sync fails
  // When set, every write ('w', offset, size) and sync ('s', 0, 0) is appended, in order.
  struct Event {
    char kind;
    std::int64_t offset;
    std::size_t size;
  };
  std::vector<Event>* trace = nullptr;
};

State& state();

// Arms a fault at the n-th write from now (n >= 1).
void arm(long n, Fault kind, std::size_t tear_bytes = 0);
void disarm();

bool read_at(int fd, void* buffer, std::size_t size, std::int64_t offset);
bool write_at(int fd, const void* buffer, std::size_t size, std::int64_t offset);
bool sync(int fd);

}  // namespace kf_io
