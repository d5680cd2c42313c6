/*
 * Releases C heap blocks and works on fixed-width text whose length the caller mostly passes in.
 * The code-list sort builds a packed copy by insertion, asking the insert-position helper where
 * each code goes, then writes the codes back into their slots.
 */
#include "records/mem_text.h"

#include <cstdlib>
#include <cstring>

void mem_free(void* block, std::size_t) { std::free(block); }

void mem_clear_free(void* block, std::size_t size) {
  if (block != nullptr) std::memset(block, 0, size);
  std::free(block);
}

void mem_huge_free(void* block) { std::free(block); }

int mem_free_block_chain(void* first, std::size_t) {
  void* p = first;
  while (p != nullptr) {
    void* next;
    // The link must be read before the block holding it is freed.
    std::memcpy(&next, p, sizeof next);
    std::free(p);
    p = next;
  }
  return 0;
}

void txt_right_justify(char* text, int width) {
  int n = width - 1;
  while (n >= 0 && text[n] == ' ') --n;
  if (n < 0) return;  // all blanks
  // Source and target can overlap, hence memmove. With width 5 and "AB   ", n is 1: two bytes move
  // to offset 3 and three blanks fill the front.
  std::memmove(text + width - n - 1, text, static_cast<std::size_t>(n + 1));
  std::memset(text, ' ', static_cast<std::size_t>(width - n - 1));
}

int txt_remove_char(char* text, int length, char c) {
  int out = 0;
  for (int i = 0; i < length; ++i)
    if (text[i] != c) text[out++] = text[i];
  // The terminator goes inside the field only: a text without the character keeps its bytes
  // and nothing is written past the length.
  if (out < length) text[out] = '\0';
  return out;
}

int txt_find_first_of(const char* bytes, int length, const char* set) {
  if (length > 255) length = 255;
  // Zero bytes are skipped because strchr would match them against the set's own terminator.
  for (int i = 0; i < length; ++i)
    if (bytes[i] != '\0' && std::strchr(set, bytes[i]) != nullptr) return i;
  return -1;
}

int txt_increment_id(const char* id, char* out, int width) {
  if (width <= 0) return -1;
  char work[256];
  if (width > static_cast<int>(sizeof work)) return -1;
  std::memcpy(work, id, static_cast<std::size_t>(width));
  int i = width - 1;
  while (i >= 0 && work[i] == ' ') --i;  // trailing blanks stay
  // The initial carry is the plus 1: "A199" becomes "A200", but "A99" fails because the carry
  // reaches the letter.
  bool carry = true;
  for (; i >= 0 && carry; --i) {
    const char c = work[i];
    if (c == '9') {
      work[i] = '0';
    } else if (c >= '0' && c <= '8') {
      work[i] = static_cast<char>(c + 1);
      carry = false;
    } else {
      return -1;
    }
  }
  if (carry) return -1;
  std::memcpy(out, work, static_cast<std::size_t>(width));
  return 0;
}

int txt_code_insert_pos(const char* code, const char* packed, int length) {
  // Equal codes are passed over, so a duplicate lands after its equals.
  for (int at = 0; at + 3 <= length; at += 3)
    if (std::memcmp(packed + at, code, 3) > 0) return at;
  return length;
}

void txt_sort_code_list(char* list) {
  char work[300] = {};
  int used = 0;
  const int len = static_cast<int>(std::strlen(list));
  int codes = 0;
  // The step of 4 skips the separator; 100 codes exactly fill the 300 work bytes.
  for (int at = 0; at + 3 <= len && codes < 100; at += 4, ++codes) {
    const int pos = txt_code_insert_pos(list + at, work, used);
    std::memmove(work + pos + 3, work + pos, static_cast<std::size_t>(used - pos));
    std::memcpy(work + pos, list + at, 3);
    used += 3;
  }
  // Only three bytes per slot are written, so separators and the terminator stay.
  for (int i = 0; i < codes; ++i) std::memcpy(list + 4 * i, work + 3 * i, 3);
}
