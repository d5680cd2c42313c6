// Numbered messages and the definition library "KVDEF.LIB".
//
// Every text the desk shows by number lives in the definition library, a keyed file the desk
// only reads. Messages are keyed "msg" + four digits + one blank; the record after the key is
// the text (at most 92 characters, trailing blanks and NULs not part of it). Message 0 is the
// library version, message 1 the edition settings, messages 3, 4 and 7 the title line.
//
// A five-slot cache sits in front of the library because the same prompts are fetched over and
// over (list windows, click modes); a missing message is cached like a found one.
#pragma once

#include <cstdint>
#include <string>

struct KeyedFile;

inline constexpr int kMsgCacheSlots = 5;
inline constexpr int kMsgSlotText = 100;     // characters of text a slot keeps
inline constexpr int kMsgKeyLength = 8;      // "msg" + 4 digits + blank
inline constexpr int kMsgRecordMax = 100;    // key and text
inline constexpr int kMsgTextMax = kMsgRecordMax - kMsgKeyLength;  // 92
inline constexpr int kMsgHighestNumber = 9999;

struct MsgCacheSlot {
  std::int16_t number = -1;  // -1: empty
  char text[kMsgSlotText] = {};
};

// The library's state block: emptied every time the library is opened.
struct MsgLibraryState {
  KeyedFile* library = nullptr;  // null while closed
  MsgCacheSlot slots[kMsgCacheSlots];
  std::int16_t cache_index = -1;  // slot most recently filled or hit
};

MsgLibraryState& msg_state();

// A name whose first character is not NUL opens the library (a DOS path) and empties the cache;
// an empty name (or null) closes it. A failed open or close is fatal:
// "(4003) Error opening or closing KVDEF library". Returns 0.
int msg_library_open_close(const char* name);
bool msg_library_is_open();

// Writes the text of message |number| into `width` characters at `out`, blank-filled and not
// terminated: centred for a number of 0 or more, left-aligned for a negative number. A text
// longer than the width is cut from its start. A missing message reads "Error nnnn".
void msg_text(int number, char* out, int width);

// The same, left-aligned in `width` characters with trailing blanks cut, as a string: the form
// the message boxes and NOTE lines show.
std::string msg_text_trimmed(int number, int width);

// The 8-byte key of message `number` (0..9999): "msg" + 4 digits + blank.
void msg_make_key(int number, char key[kMsgKeyLength]);

// Reads message 1 into the edition settings: characters 1..6 (of the message centred in a width
// of 7) set the six write flags, 'R' read-only (0), anything else writable (1); character 0 is
// the edition letter, upper-cased.
void msg_read_edition_settings();
