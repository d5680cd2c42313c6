/*
 * Reads numbered messages from a text source and stores them in a keyed library file. Parsing
 * drops a faulty line, notes why and goes on, so one pass reports them all, and the good entries
 * come back even when there are errors: a caller has to look at errors before it builds. Building
 * ends at the first failure and returns the reason, with an empty string for success.
 */
#include "shell/msg_catalogue.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "records/kf.h"
#include "shell/msg_library.h"

namespace {

// A small library: one 1024-byte page holds about a dozen messages.
constexpr int kLibraryPageSize = 1024;
constexpr int kLibraryGrowth = 10;

std::string at_line(int line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

}  // namespace

MsgCatalogue msg_catalogue_parse(const std::string& source) {
  MsgCatalogue cat;
  std::map<int, int> seen;  // number -> line
  std::size_t pos = 0;
  int line_no = 0;
  while (pos < source.size()) {
    std::size_t end = source.find('\n', pos);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(pos, end - pos);
    pos = end + 1;
    // Comments and empty lines count too, so an error names the line an editor shows.
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    bool digits = line.size() >= 4;
    for (int i = 0; digits && i < 4; ++i) digits = line[i] >= '0' && line[i] <= '9';
    if (!digits || (line.size() > 4 && line[4] != ' ')) {
      cat.errors.push_back(at_line(line_no, "expected four digits, a blank and the text"));
      continue;
    }
    const int number = std::stoi(line.substr(0, 4));
    // The text starts after the one blank: "0012 Disk" gives 12 and "Disk", and "0012" alone gives
    // a message with empty text.
    std::string text = line.size() > 5 ? line.substr(5) : std::string();
    bool printable = true;
    for (unsigned char c : text) printable = printable && c >= 0x20 && c <= 0x7E;
    if (!printable) {
      cat.errors.push_back(at_line(line_no, "message " + std::to_string(number) +
                                                " holds a character that is not printable ASCII"));
      continue;
    }
    if (static_cast<int>(text.size()) > kMsgTextMax) {
      cat.errors.push_back(at_line(line_no, "message " + std::to_string(number) + " has " +
                                                std::to_string(text.size()) +
                                                " characters, at most " +
                                                std::to_string(kMsgTextMax) + " fit"));
      continue;
    }
    // Only lines that passed the checks above get here, so a number refused earlier may be given
    // again; of two good ones the first is kept.
    auto [it, fresh] = seen.emplace(number, line_no);
    if (!fresh) {
      cat.errors.push_back(at_line(line_no, "message " + std::to_string(number) +
                                                " was already given on line " +
                                                std::to_string(it->second)));
      continue;
    }
    cat.entries.push_back({number, text, line_no});
  }
  return cat;
}

std::string msg_catalogue_build(const std::vector<MsgEntry>& entries, const std::string& host_path) {
  std::remove(host_path.c_str());
  if (kf_create_host(host_path.c_str(), kLibraryPageSize, kLibraryGrowth) < 0) {
    return "cannot create " + host_path;
  }
  KeyedFile* f = kf_open_host(host_path.c_str(), kKfNormal);
  if (!f) return "cannot open " + host_path + " after creating it";
  std::string failure;
  for (const MsgEntry& e : entries) {
    // Entries need not come from the parser, so the limits are tested before the text is copied
    // into the fixed buffer.
    if (e.number < 0 || e.number > kMsgHighestNumber ||
        static_cast<int>(e.text.size()) > kMsgTextMax) {
      failure = "message " + std::to_string(e.number) + " cannot be stored";
      break;
    }
    char record[kMsgRecordMax];
    msg_make_key(e.number, record);
    std::memcpy(record + kMsgKeyLength, e.text.data(), e.text.size());
    // The text is stored without a terminator; the record length marks its end.
    const int length = kMsgKeyLength + static_cast<int>(e.text.size());
    if (kf_write(f, record, kMsgKeyLength, length) < 0) {
      failure = "writing message " + std::to_string(e.number) + " failed";
      break;
    }
  }
  // The close runs even after a failed write, but its own failure never replaces an earlier
  // reason.
  if (kf_close(f) < 0 && failure.empty()) failure = "closing " + host_path + " failed";
  if (!failure.empty()) std::remove(host_path.c_str());
  return failure;
}
