/*
 * Transfers whole blocks at explicit offsets, leaving the descriptor's file position alone. Writes
 * and syncs first consult one process-wide state that can trace and fail them. Reads bypass it, so
 * they still work after a fault.
 */
#include "records/kf_io.h"

#include <unistd.h>

#include <cerrno>

namespace kf_io {

State& state() {
  static State s;
  return s;
}

void arm(long n, Fault kind, std::size_t tear_bytes) {
  State& s = state();
  // write_at counts before it compares: after 7 writes, n = 1 gives 8, the very next write.
  s.fault_at = s.writes + n;
  s.fault = kind;
  s.tear_bytes = tear_bytes;
  s.dead = false;
}

void disarm() {
  State& s = state();
  s.fault_at = 0;
  s.fault = Fault::None;
  s.dead = false;
}

bool read_at(int fd, void* buffer, std::size_t size, std::int64_t offset) {
  auto* p = static_cast<char*>(buffer);
  while (size > 0) {
    ssize_t n = ::pread(fd, p, size, offset);
    if (n < 0 && errno == EINTR) continue;
    // Zero is end of file, so a range only partly in the file fails.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

static bool write_all(int fd, const char* p, std::size_t size, std::int64_t offset) {
  while (size > 0) {
    ssize_t n = ::pwrite(fd, p, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

bool write_at(int fd, const void* buffer, std::size_t size, std::int64_t offset) {
  State& s = state();
  ++s.writes;
  if (s.trace) s.trace->push_back({'w', offset, size});
  if (s.dead) return false;
  if (s.fault_at != 0 && s.writes == s.fault_at) {
    s.dead = true;
    if (s.fault == Fault::Tear && size > 0) {
      // At most size - 1, so a tear is never complete: 600 for a 512-byte write leaves 511.
      std::size_t part = s.tear_bytes < size ? s.tear_bytes : size - 1;
      write_all(fd, static_cast<const char*>(buffer), part, offset);
    }
    return false;
  }
  return write_all(fd, static_cast<const char*>(buffer), size, offset);
}

bool sync(int fd) {
  State& s = state();
  // Traced before the check, so syncs refused after the fault appear too.
  if (s.trace) s.trace->push_back({'s', 0, 0});
  if (s.dead) return false;
  return ::fdatasync(fd) == 0;
}

}  // namespace kf_io
