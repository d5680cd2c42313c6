// A damaged code-table record in an environment file, then a run of engine operations on it:
// the engine must hold every count and position to what its buffers hold, never read or write
// outside them, and keep the entries it writes back readable.
//
// Input: byte 0 picks the table, byte 1 the number of operation bytes that follow (each op is
// three bytes: letter, position, key byte); the rest is the stored record after its key.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "locations/ctb_table.h"
#include "records/kf.h"

namespace {

KeyedFile* scratch() {
  static KeyedFile* f = [] {
    setenv("KVDESK_FSYNC", "0", 1);
    char tmpl[] = "/tmp/ctbfuzzXXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    unlink(tmpl);
    if (kf_create_host(tmpl, 1536, 10) != 0) std::abort();
    KeyedFile* k = kf_open_host(tmpl, kKfNormal);
    if (k == nullptr) std::abort();
    return k;
  }();
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  KeyedFile* f = scratch();
  const char digit = char('0' + data[0] % 8);
  const std::size_t ops = std::min<std::size_t>(data[1], (size - 2) / 3);
  const std::uint8_t* op = data + 2;
  const std::uint8_t* body = op + 3 * ops;
  const std::size_t body_len = size - 2 - 3 * ops;

  for (char t = '0'; t <= '7'; ++t) ctb_free_table(t);
  const std::size_t n = std::min<std::size_t>(body_len, kKfMaxRecord - 2);
  std::vector<std::uint8_t> rec(2 + n);
  rec[0] = 't';
  rec[1] = std::uint8_t(digit);
  if (n > 0) std::memcpy(rec.data() + 2, body, n);
  if (kf_write(f, rec.data(), 2, int(rec.size())) != 0) return 0;

  int key_len = 0, entry_size = 0;
  ctb_table_layout(digit, &key_len, &entry_size);
  static const char kLetters[] = "lavsgudwf?";
  std::uint8_t entry[128];
  for (std::size_t i = 0; i < ops; ++i, op += 3) {
    const char letter = kLetters[op[0] % (sizeof kLetters - 1)];
    std::int16_t pos = std::int16_t(std::int8_t(op[1])) * 3;
    std::int16_t count = -1;
    std::memset(entry, op[2], sizeof entry);
    entry[entry_size] = 0xA5;  // the engine must not touch bytes past one entry
    const std::int16_t r = ctb_table(letter, f, digit, entry, &pos, &count);
    if (entry[entry_size] != 0xA5) std::abort();
    if (letter != 'f' && (count < 0 || 4 + count * entry_size > kCtbRecordMax)) std::abort();
    if ((letter == 'v' || letter == 'g') && (pos < 0 || pos > count)) std::abort();
    if (r != 0 && r != kCtbNotFound && r != kCtbFull && r != kCtbWriteFailed) std::abort();
  }
  // What the engine wrote back reads back with a count the record holds.
  ctb_free_table(digit);
  std::int16_t count = -1;
  ctb_table('a', f, digit, nullptr, nullptr, &count);
  if (count < 0 || 4 + count * entry_size > kCtbRecordMax) std::abort();
  for (char t = '0'; t <= '7'; ++t) ctb_free_table(t);
  return 0;
}
