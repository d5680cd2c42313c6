// kvtool kvdef: the definition library "KVDEF.LIB".
//   kvdef build MESSAGES.TXT [ICONS.TXT] OUT.LIB   builds the library from the message catalogue
//                                      and the map symbols' pictures
//   kvdef dump LIB                     lists every record (messages in catalogue form)
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "mapview/map_icons.h"
#include "records/kf.h"
#include "shell/msg_catalogue.h"
#include "shell/msg_library.h"
#include "tools/kvtool/kvtool.h"

namespace {

// The symbols' records, one per picture and display letter: 'v' for the 640 x 480 display the
// desk draws on, 'e' for any other.
std::string add_icons(const std::string& icons_path, const std::string& out_path) {
  std::ifstream in(icons_path, std::ios::binary);
  if (!in) return "cannot read " + icons_path;
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<IconPicture> pictures;
  std::string error;
  if (!map_icon_pictures_parse(text.str(), pictures, error)) return icons_path + ": " + error;
  // The library must already be on disk with its messages in it, since this opens the existing
  // file and adds to it. The pictures are parsed first, so a fault in them is reported before the
  // file is opened.
  KeyedFile* f = kf_open_host(out_path.c_str(), kKfNormal);
  if (f == nullptr) return "cannot open " + out_path;
  bool ok = kf_update(f, 'h') == 0;
  for (const IconPicture& p : pictures) {
    for (char letter : {'v', 'e'}) {
      const std::vector<std::uint8_t> r = map_icon_record(p, letter);
      // Once a write has failed, the leading ok skips the remaining writes while the loops run
      // out.
      ok = ok && kf_write(f, r.data(), kIconKeyLength, static_cast<int>(r.size())) == 0;
    }
  }
  // The call stands before "&& ok" so that it runs even after a failed write, and the close below
  // does the same. An earlier failure still carries through to the result.
  ok = kf_update(f, 'r') == 0 && ok;
  ok = kf_close(f) == 0 && ok;
  return ok ? "" : "writing the symbols into " + out_path + " failed";
}

// An empty icons_path means a library of messages alone. Catalogue faults end the run before
// out_path is touched.
int build(const std::string& source_path, const std::string& icons_path, const std::string& out_path) {
  std::ifstream in(source_path, std::ios::binary);
  if (!in) return kvtool::fail("cannot read " + source_path);
  std::ostringstream text;
  text << in.rdbuf();
  const MsgCatalogue cat = msg_catalogue_parse(text.str());
  if (!cat.errors.empty()) {
    for (const std::string& e : cat.errors) std::cerr << source_path << ": " << e << "\n";
    return kvtool::fail(std::to_string(cat.errors.size()) + " fault(s) in " + source_path +
                        "; no library written");
  }
  // Messages go first because add_icons opens the file this step makes. Both steps report success
  // as an empty string.
  std::string failure = msg_catalogue_build(cat.entries, out_path);
  if (failure.empty() && !icons_path.empty()) failure = add_icons(icons_path, out_path);
  if (!failure.empty()) {
    // A failure in either step removes the whole output, so a library whose messages were written
    // but whose symbols failed does not stay behind.
    std::remove(out_path.c_str());
    return kvtool::fail(failure);
  }
  return 0;
}

// A key shown readably: printable bytes as they are, others as \xNN.
std::string show_bytes(const unsigned char* b, int n) {
  std::string s;
  char hex[8];
  for (int i = 0; i < n; ++i) {
    // The backslash is escaped too, so a \x in the output always starts an escape: a single byte
    // 0x5C prints as \x5C.
    if (b[i] >= 0x20 && b[i] <= 0x7E && b[i] != '\\') {
      s += static_cast<char>(b[i]);
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02X", b[i]);
      s += hex;
    }
  }
  return s;
}

// A message key is "msg", four digits and a blank: "msg0012 " passes, "msg 012 " fails at its
// first digit. The length is tested before the bytes are looked at.
bool is_message_key(const unsigned char* r, int length) {
  if (length < kMsgKeyLength || r[0] != 'm' || r[1] != 's' || r[2] != 'g' || r[7] != ' ') {
    return false;
  }
  for (int i = 3; i < 7; ++i) {
    if (r[i] < '0' || r[i] > '9') return false;
  }
  return true;
}

// Walks the file from its first record and stops at a length of zero or less. Zero is the plain
// end, a negative length an error.
int dump(const std::string& path) {
  KeyedFile* f = kf_open_host(path.c_str(), kKfReadOnly);
  if (!f) return kvtool::fail("cannot open " + path + " as a keyed file");
  static unsigned char record[kKfMaxRecord];
  std::int16_t length = kf_seek(f, record, 0, 0);
  if (length > 0) length = kf_copy_current(f, record, sizeof record);
  int count = 0;
  while (length > 0) {
    ++count;
    if (is_message_key(record, length)) {
      // Trailing blanks and NULs are padding and are dropped, but never back into the key, so an
      // empty message prints as its number and a blank.
      int end = length;
      while (end > kMsgKeyLength && (record[end - 1] == ' ' || record[end - 1] == '\0')) --end;
      // The four digits start at byte 3, after "msg".
      std::cout << show_bytes(record + 3, 4) << ' '
                << show_bytes(record + kMsgKeyLength, end - kMsgKeyLength) << '\n';
    } else {
      // Other records show at most their first 14 bytes, or all of a shorter one.
      const int key = length < 14 ? length : 14;
      std::cout << "# record \"" << show_bytes(record, key) << "\" of " << length
                << " bytes\n";
    }
    length = kf_next(f, record, sizeof record, 0);
  }
  // The error state belongs to the open file, so it is read before the close.
  const bool damaged = length < 0 || kf_error_state(f) != 0;
  kf_close(f);
  if (damaged) return kvtool::fail(path + " is damaged after " + std::to_string(count) +
                                   " record(s)");
  return 0;
}

int run(const kvtool::Args& args) {
  // The output is the last argument in both forms; three arguments mean no icons file.
  if (args.size() == 3 && args[0] == "build") return build(args[1], "", args[2]);
  if (args.size() == 4 && args[0] == "build") return build(args[1], args[2], args[3]);
  if (args.size() == 2 && args[0] == "dump") return dump(args[1]);
  return kvtool::fail("usage: kvdef build MESSAGES.TXT [ICONS.TXT] OUT.LIB | kvdef dump LIB");
}

}  // namespace

KVTOOL_GROUP(kvdef, "kvdef",
             "kvdef build MESSAGES.TXT [ICONS.TXT] OUT.LIB\n"
             "                                   build the definition library from a catalogue and\n"
             "                                   the map symbols' pictures\n"
             "kvdef dump LIB                     list every record of a definition library",
             run);
