#include "records/rec_pack.h"

#include <cstring>
#include <vector>

namespace {

std::int16_t word_at(const std::uint8_t* body, std::int32_t i) {
  std::int16_t v;
  std::memcpy(&v, body + 2 * i, 2);
  return v;
}

void set_word(std::uint8_t* body, std::int32_t i, std::int16_t v) { std::memcpy(body + 2 * i, &v, 2); }

}  // namespace

std::int16_t rec_pack_words(void* body_ptr) {
  auto* body = static_cast<std::uint8_t*>(body_ptr);
  const std::int32_t w = word_at(body, 0);
  if (w < 3) {
    set_word(body, 1, 2);
    return 2;
  }
  // The data words are read from a copy: the stream then never has to race its own input.
  const std::int32_t n = w - 3;
  std::vector<std::int16_t> in(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) in[static_cast<std::size_t>(i)] = word_at(body, 3 + i);

  std::int32_t out = 2;
  auto emit = [&](std::int16_t v) { set_word(body, out++, v); };
  auto emit_literal = [&](std::int32_t from, std::int32_t to) {
    for (std::int32_t j = from; j < to; ++j) emit(in[static_cast<std::size_t>(j)]);
    emit(static_cast<std::int16_t>(to - from));
  };

  std::int32_t literal_begin = 0;
  std::int32_t i = 0;
  while (i < n) {
    const auto at = [&](std::int32_t j) { return in[static_cast<std::size_t>(j)]; };
    if (i - literal_begin >= 2 && at(i) == at(i - 1) && at(i) == at(i - 2)) {
      // The two words before leave the literal item and start a repeat with this one.
      if (i - 2 > literal_begin) emit_literal(literal_begin, i - 2);
      std::int32_t j = i + 1;
      while (j < n && at(j) == at(i)) ++j;
      emit(at(i));
      emit(static_cast<std::int16_t>(-(j - (i - 2))));
      literal_begin = j;
      i = j;
      continue;
    }
    ++i;
  }
  if (literal_begin < n) emit_literal(literal_begin, n);
  set_word(body, 1, static_cast<std::int16_t>(out));
  return static_cast<std::int16_t>(out);
}

std::int16_t rec_unpack_words(void* body_ptr, std::size_t capacity) {
  auto* body = static_cast<std::uint8_t*>(body_ptr);
  if (capacity < 4) return -1;
  const std::int32_t w = word_at(body, 0);
  const std::int32_t p = word_at(body, 1);
  if (w < 3 || static_cast<std::size_t>(w) * 2 > capacity) return -1;
  if (p < 2 || p > w) return -1;

  // Walk the stream from its end, first only to check that it fills words 3 .. W-1 exactly.
  // The items are decoded from a copy, so a hostile stream cannot make the output overrun the
  // words it still has to read.
  std::vector<std::int16_t> stream(static_cast<std::size_t>(p));
  for (std::int32_t i = 2; i < p; ++i) stream[static_cast<std::size_t>(i)] = word_at(body, i);
  for (int pass = 0; pass < 2; ++pass) {
    std::int32_t out = w - 1;
    std::int32_t sp = p - 1;
    while (sp > 1) {
      const std::int32_t c = stream[static_cast<std::size_t>(sp)];
      if (c > 0) {
        if (sp - c < 2 || out - c + 1 < 3) return -1;
        if (pass == 1)
          for (std::int32_t j = 0; j < c; ++j)
            set_word(body, out - c + 1 + j, stream[static_cast<std::size_t>(sp - c + j)]);
        out -= c;
        sp -= c + 1;
      } else if (c < 0) {
        const std::int32_t m = -c;
        if (sp - 1 < 2 || out - m + 1 < 3) return -1;
        if (pass == 1)
          for (std::int32_t j = 0; j < m; ++j)
            set_word(body, out - j, stream[static_cast<std::size_t>(sp - 1)]);
        out -= m;
        sp -= 2;
      } else {
        return -1;  // the packer never writes an empty literal item
      }
    }
    if (sp != 1 || out != 2) return -1;
  }
  return 0;
}
