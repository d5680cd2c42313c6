// The message catalogue: the text source of the definition library ("NNNN text", one message a
// line) and the building of the library from it with the desk's own keyed-file engine.
#pragma once

#include <string>
#include <vector>

struct MsgEntry {
  int number = 0;
  std::string text;
  int line = 0;  // line of the source it came from
};

struct MsgCatalogue {
  std::vector<MsgEntry> entries;  // in source order
  std::vector<std::string> errors;  // "line N: ..." for every fault found
};

// Reads a catalogue. Each line is four digits, one blank and the text (at most 92 printable
// ASCII characters, which are the same in code page 437); a line with only the four digits is an
// empty message. Empty lines and lines starting with '#' are skipped. Bad lines, numbers given
// twice and texts that are too long are listed in `errors`.
MsgCatalogue msg_catalogue_parse(const std::string& source);

// Writes the entries as a new definition library at a host path (replacing any file there).
// Empty on success, else the reason.
std::string msg_catalogue_build(const std::vector<MsgEntry>& entries, const std::string& host_path);
