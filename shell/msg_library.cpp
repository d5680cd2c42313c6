#include "shell/msg_library.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "process/app_process.h"
#include "records/edition.h"
#include "records/kf.h"
#include "records/rec_util.h"

namespace {

constexpr const char* kLibraryFatal = "(4003) Error opening or closing KVDEF library";

// Empties every slot; the next miss fills slot 0.
void clear_cache(MsgLibraryState& s) {
  for (MsgCacheSlot& slot : s.slots) {
    slot.number = -1;
    std::memset(slot.text, 0, sizeof slot.text);
  }
  s.cache_index = -1;
}

void put_digits(char* at, int n) {
  for (int i = 3; i >= 0; --i) {
    at[i] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
}

// The text a missing (or unreadable) message shows: "Error" blank and the 4 digits.
void error_text(char* text, int n) {
  std::memset(text, ' ', kMsgSlotText);
  std::memcpy(text, "Error", 5);
  put_digits(text + 6, n % 10000);
}

void load_slot(MsgLibraryState& s, MsgCacheSlot& slot, int n) {
  // Numbers beyond four digits have no key; they cannot be in the library.
  if (n > kMsgHighestNumber || !s.library) {
    error_text(slot.text, n);
    return;
  }
  char record[kMsgRecordMax];
  std::memset(record, ' ', sizeof record);
  msg_make_key(n, record);
  const std::int16_t length = kf_seek(s.library, record, kMsgKeyLength, kMsgKeyLength);
  if (length >= 1 && length <= kMsgRecordMax &&
      kf_copy_current(s.library, record, sizeof record) == length) {
    // What the record does not cover stays blank.
    std::memset(slot.text, ' ', kMsgSlotText);
    std::memcpy(slot.text, record + kMsgKeyLength, kMsgTextMax);
    return;
  }
  error_text(slot.text, n);
}

MsgCacheSlot& fetch(int n) {
  MsgLibraryState& s = msg_state();
  // A number beyond four digits has no key and no slot number of its own: cached, it would be
  // stored cut to 16 bits and then answer for a real message.
  if (n > kMsgHighestNumber) {
    static MsgCacheSlot beyond;
    beyond.number = -1;
    error_text(beyond.text, n);
    return beyond;
  }
  for (int i = 0; i < kMsgCacheSlots; ++i) {
    if (s.slots[i].number == n) {
      s.cache_index = static_cast<std::int16_t>(i);
      return s.slots[i];
    }
  }
  int next = s.cache_index + 1;
  if (next >= kMsgCacheSlots || next < 0) next = 0;
  s.cache_index = static_cast<std::int16_t>(next);
  MsgCacheSlot& slot = s.slots[next];
  slot.number = static_cast<std::int16_t>(n);
  load_slot(s, slot, n);
  return slot;
}

}  // namespace

MsgLibraryState& msg_state() {
  // Starts as right after an opening (every slot empty), so a fetch before the library is open
  // reads "Error nnnn" instead of the zeroed slot 0 answering for message 0.
  static MsgLibraryState state;
  return state;
}

int msg_library_open_close(const char* name) {
  MsgLibraryState& s = msg_state();
  if (name && name[0] != '\0') {
    // Opening again replaces the old handle instead of leaking it.
    if (s.library) {
      kf_close(s.library);
      s.library = nullptr;
    }
    clear_cache(s);
    // The desk never writes the library, so it is opened read-only: an installed copy without
    // write permission opens, and closing it never rewrites its header.
    s.library = kf_open(name, kKfReadOnly);
    if (!s.library) app_fatal_exit(kLibraryFatal);
    return 0;
  }
  // Closing a library that is not open has nothing to do (shut-down paths close it blindly).
  if (!s.library) return 0;
  const std::int16_t rc = kf_close(s.library);
  s.library = nullptr;
  if (rc < 0) app_fatal_exit(kLibraryFatal);
  return 0;
}

bool msg_library_is_open() { return msg_state().library != nullptr; }

void msg_make_key(int number, char key[kMsgKeyLength]) {
  key[0] = 'm';
  key[1] = 's';
  key[2] = 'g';
  put_digits(key + 3, number < 0 ? 0 : number % 10000);
  key[7] = ' ';
}

namespace {

void place_text(int n, bool left, char* out, int width) {
  const MsgCacheSlot& slot = fetch(n);
  int length = 1;
  for (int i = kMsgSlotText - 1; i >= 0; --i) {
    if (slot.text[i] != ' ' && slot.text[i] != '\0') {
      length = i + 1;
      break;
    }
  }
  if (length > width) length = width;
  std::memset(out, ' ', static_cast<std::size_t>(width));
  const int at = left ? 0 : (width - length) / 2;
  std::memcpy(out + at, slot.text, static_cast<std::size_t>(length));
}

}  // namespace

void msg_text(int number, char* out, int width) {
  if (!out || width <= 0) return;
  const bool left = number < 0;
  const int n = !left ? number : number == INT_MIN ? INT_MAX : -number;
  place_text(n, left, out, width);
}

std::string msg_text_trimmed(int number, int width) {
  if (width <= 0) return {};
  // Left-aligned whatever the sign, message 0 included (it has no negative form).
  std::string text(static_cast<std::size_t>(width), ' ');
  place_text(number >= 0 ? number : number == INT_MIN ? INT_MAX : -number, true, text.data(),
             width);
  const std::size_t end = text.find_last_not_of(' ');
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

void msg_read_edition_settings() {
  EditionSettings& e = edition_settings();
  char settings[7];
  msg_text(1, settings, 7);
  for (int i = 0; i < 6; ++i) {
    e.write_flags[i] = static_cast<std::int16_t>(settings[i + 1] == 'R' ? 0 : 1);
  }
  char letter[1];
  msg_text(1, letter, 1);
  rec_normalize_id(letter, 1);
  e.letter = letter[0];
}
