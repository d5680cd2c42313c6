/*
 * Routes one read, step, write or erase of a parameter record to the keyed file. The type letter
 * first stamps its fixed key prefix into the caller's buffer, then the length is looked up from
 * that buffer, and the operation letter picks the file call.
 */
#include <cstring>

#include "records/rec_access.h"
#include "records/rec_param.h"

std::int16_t rec_param_access(char type, char operation, KeyedFile* f, void* record_ptr, int n,
                              int k) {
  auto* r = static_cast<char*>(record_ptr);
  // Refusals before the file call use the failure value of the requested operation, so a caller
  // can test one code.
  const std::int16_t failed = operation == 'w' ? kRecWriteFailed
                              : operation == 'e' ? kRecEraseFailed
                                                 : std::int16_t{-1};
  if (r == nullptr) return failed;
  switch (type) {
    case 'p': std::memcpy(r, "ps", 2); break;
    case 'm': std::memcpy(r, "pm", 2); break;
    case 'b': std::memcpy(r, "pb", 2); break;
    case 'c': std::memcpy(r, "color", 5); break;
    default: break;
  }
  // An 'x' or 'z' key that is none of the table's has no length: refused, never guessed.
  const int length = rec_param_length(type, r);
  if (length == 0 || f == nullptr) return failed;
  const auto cap = static_cast<std::size_t>(length);
  switch (operation) {
    case 'r': return kf_read(f, r, cap, n, k);
    case 'n': return kf_next(f, r, cap, n);
    case 'p': return kf_previous(f, r, cap, n);
    case 'w': return kf_write(f, r, n, length) == 0 ? 0 : kRecWriteFailed;
    case 'e': return kf_erase(f, r, n) == 0 ? 0 : kRecEraseFailed;
    default: return -1;
  }
}
