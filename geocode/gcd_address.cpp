/*
 * Proposes names and IDs for nodes. A name is made by counting the letters and digits of two
 * street names, sharing out 20 characters and copying without blanks. An ID is found by reading
 * the environment file for one number after another until a read finds no record.
 */
#include "geocode/gcd_address.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "records/node_record.h"
#include "records/rec_access.h"
#include "records/rec_util.h"

namespace {

constexpr char kEscape = 27;

// Reads all 20 characters without looking for a terminator, so shorter names must come
// blank-padded.
int letters_and_digits(const char* name) {
  if (name[0] == kEscape) return 0;
  int n = 0;
  for (int i = 0; i < kStreetNameLength; ++i)
    if (std::isalnum(static_cast<unsigned char>(name[i]))) ++n;
  return n;
}

}  // namespace

int gcd_copy_nonblank(char* out, int at, int limit, const char* in, int in_length) {
  for (int i = 0; i < in_length && at < limit && in[i] != '\0'; ++i)
    if (in[i] != ' ') out[at++] = in[i];
  return at;
}

void gcd_remove_blanks(char* text) {
  char* w = text;
  for (const char* r = text; *r != '\0'; ++r)
    if (*r != ' ') *w++ = *r;
  *w = '\0';
}

// Writes no terminator and no padding, so the caller blanks the 20 characters of out beforehand.
void gcd_join_streets(char* out, const char* first, const char* second) {
  int a = letters_and_digits(first);
  const int b = letters_and_digits(second);
  // With 17 and 16 letters the first keeps 10, " & " takes 3 and the second gets the remaining 7.
  if (a + b >= kStreetNameLength && a > 10) a = 10;
  if (a == 0 && b == 0) return;
  int at = 0;
  if (a > 0) at = gcd_copy_nonblank(out, 0, a, first, kStreetNameLength);
  if (a > 0 && b > 0) {
    for (char c : {' ', '&', ' '})
      if (at < kStreetNameLength) out[at++] = c;
  }
  if (b > 0) gcd_copy_nonblank(out, at, kStreetNameLength, second, kStreetNameLength);
}

int gcd_new_node_id(char* id8, const char* state, KeyedFile* env) {
  char code[2] = {state[0], state[1]};
  rec_normalize_id(code, 2);
  // Only a state of two letters or digits names nodes; anything else would give IDs no other
  // part of the desk can tell apart from ordinary ones.
  for (char c : code)
    if (!std::isalnum(static_cast<unsigned char>(c))) return 574;
  id8[0] = code[0];
  id8[1] = code[1];
  id8[2] = '-';
  id8[3] = '1';
  NodeRecord n;
  for (int counter = 0; counter <= 99999; ++counter) {
    if (counter > 0) {
      char digits[8];
      const int len = std::snprintf(digits, sizeof digits, "%d", counter);
      // Five digits from position 3 just fill the 8 characters. The numbers only grow, so no old
      // digit is left behind.
      std::memcpy(id8 + 3, digits, static_cast<std::size_t>(len));
    }
    std::memset(&n, ' ', sizeof n);
    n.kind = 'n';
    std::memcpy(n.id, id8, 8);
    if (rec_access('n', 'r', env, &n, 9, 9) <= 0) return 0;
  }
  return 574;
}
