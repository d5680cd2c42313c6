// Arbitrary bytes as a keyed file: the checker and the engine must judge it without crashing,
// hanging or reading outside a buffer. Walks are bounded here so that a damaged tree whose
// pages point back at each other ends the run; the engine itself never loops on its own.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "records/kf.h"
#include "records/kf_check.h"
#include "records/kf_internal.h"

namespace {

const std::string& scratch() {
  static const std::string path = [] {
    setenv("KVDESK_FSYNC", "0", 1);
    char tmpl[] = "/tmp/kffuzzXXXXXX";
    int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    return std::string(tmpl);
  }();
  return path;
}

void put_file(const uint8_t* data, size_t size) {
  int fd = open(scratch().c_str(), O_WRONLY | O_TRUNC | O_CREAT, 0600);
  if (fd < 0) std::abort();
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  close(fd);
}

void walk(KeyedFile* f, const uint8_t* data, size_t size) {
  std::vector<char> buf(kKfMaxRecord);
  int n = kf_read(f, buf.data(), buf.size(), 0, 0);
  for (int i = 0; i < 3000 && n > 0; ++i) n = kf_next(f, buf.data(), buf.size(), 0);
  // Keys taken from the input's last bytes: seek, copy, step both ways.
  char key[kKfMaxKey] = {};
  size_t k = size < sizeof key ? size : sizeof key;
  for (size_t i = 0; i < k; ++i) key[i] = static_cast<char>(data[size - 1 - i]);
  for (int len = 0; len <= static_cast<int>(k); len += 3) {
    if (kf_seek(f, key, 0, len) > 0) {
      kf_copy_current(f, buf.data(), 64);
      kf_copy_current(f, buf.data(), buf.size());
    }
    for (int i = 0; i < 200 && kf_previous(f, buf.data(), buf.size(), 0) > 0; ++i) {
    }
    kf_seek(f, key, 0, len);
    for (int i = 0; i < 200 && kf_next_raw(f) > 0; ++i) {
    }
    kf_seek(f, key, 0, len);
    for (int i = 0; i < 200 && kf_prev_raw(f) > 0; ++i) {
    }
  }
  KeyedFile* d = kf_duplicate(f);
  n = kf_read(d, buf.data(), buf.size(), 0, 0);
  for (int i = 0; i < 3000 && n > 0; ++i) n = kf_next(d, buf.data(), buf.size(), 1);
  kf_free_duplicate(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  put_file(data, size);
  (void)kf_check_file(scratch());
  if (KeyedFile* f = kf_open_host(scratch().c_str(), kKfReadOnly)) {
    walk(f, data, size);
    kf_close(f);
  }
  // Changes too, when the header's page count agrees with the file size (a damaged count
  // would only make the growth write a huge sparse file).
  if (KeyedFile* f = kf_open_host(scratch().c_str(), kKfNormal)) {
    const int P = kf_page_size(f);
    const uint8_t* h = f->header_buffer;
    long pages = static_cast<std::int16_t>(h[P - 4] | h[P - 3] << 8);
    if (pages * P <= static_cast<long>(size)) {
      std::string rec(size % 1500 + 20, 'r');
      for (int i = 0; i < 4; ++i) {
        rec[0] = static_cast<char>('A' + i * 7);
        kf_write(f, rec.data(), 1 + i, static_cast<int>(rec.size()) - i * 5);
      }
      kf_erase(f, "A", 1);
      walk(f, data, size);
    }
    kf_close(f);
  }
  return 0;
}
