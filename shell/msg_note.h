// NOTE lines: numbered messages turned into the strings of a NOTE box, some of them filled in
// with the caller's values. The box itself is drawn by the dialog layer; this is its text side.
#pragma once

#include <cstdint>
#include <string>

// One value for a message used as a format: a text or an integer. The conversions of the
// format take the values in order; a value of the other kind than its conversion expects is
// shown as it is (an integer in decimal, a text as written), so a library text can never make
// the program read something that was not passed.
struct MsgArg {
  MsgArg() = default;
  MsgArg(const char* t) : text(t ? t : ""), is_text(true) {}
  MsgArg(const std::string& t) : MsgArg(t.c_str()) {}
  MsgArg(int v) : value(v) {}
  MsgArg(std::int16_t v) : value(v) {}
  MsgArg(long v) : value(v) {}

  const char* text = "";
  long value = 0;
  bool is_text = false;
};

// Formats a message text with printf-style conversions (%d %i %u %x %X %c %s and %%, with
// flags, width and precision) over the given values. Anything else is copied as it stands.
std::string msg_format(const std::string& format, const MsgArg* args, int count);

// Appends message `number` to a NOTE string list at index count, stores a null pointer at
// count + 1 and returns count + 1. Kind 1: the text as it is, but nothing is appended (and
// count returned) when one of the existing strings begins with the whole text (blanks
// collapsed, as the strings are stored); kind 3: the text
// as a format over a and b; kind 4: over c, a and b. Runs of blanks become one blank. The list
// must hold count + 2 pointers; each string is allocated with mem_alloc_or_exit.
int msg_add_note_line(int kind, int number, MsgArg a, MsgArg b, MsgArg c, int count,
                      char** list);

// Replaces every run of blanks in a terminated text by one blank, in place.
void msg_collapse_blanks(char* text);

// Frees the first count strings of a list, the last first, and nulls their pointers. Returns 0.
int msg_free_note_lines(int count, char** list);
