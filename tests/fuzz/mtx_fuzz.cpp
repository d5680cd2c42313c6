// Opens arbitrary bytes as a travel matrix file and reads rows of it: the open must refuse
// what does not add up, and every row read must stay inside its buffer.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "network/mtx_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<std::uint8_t> copy(data, data + size);
  std::FILE* f = fmemopen(copy.data(), copy.size(), "rb");
  auto h = mtx_open_stream(f);
  if (!h) return 0;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(h->row_bytes));
  int status = 0;
  for (int i = 0; i < h->nodes && i < 64; ++i) {
    mtx_get_row(*h, i, 'T', row.data(), row.size(), &status);
    for (char part : {'d', 't', 'c', 'p'}) mtx_read_row_part(*h, i, row.data(), row.size(), part, &status);
  }
  // The handle closes the stream; the bytes must outlive it.
  h.reset();
  return 0;
}
