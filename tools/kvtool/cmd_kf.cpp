// kvtool kf: create, fill, read and check keyed files.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos_path.h"
#include "records/kf.h"
#include "records/kf_check.h"
#include "records/kf_internal.h"
#include "tools/kvtool/kvtool.h"

namespace {

using kvtool::Args;
using kvtool::fail;

// Runs one command on a keyed file. The words are split once into positional ones and options,
// then the chosen command checks their number, decodes key and data into bytes, and opens, uses
// and closes the file. A record is a single byte string that begins with its key; the key's length
// stands beside the record in the leaf page, where find_record and the dump read it through the
// cursor. The error state belongs to the open handle, so it is fetched before kf_close.
const char kUsage[] =
    "kvtool kf create FILE [--page-size P] [--growth G]   new empty keyed file (1024, 10)\n"
    "kvtool kf put FILE KEY [DATA | --file F] [--hex]     insert or replace the record KEY+DATA\n"
    "kvtool kf get FILE KEY [--hex]                       the record with that key (or KEY and blanks)\n"
    "kvtool kf erase FILE KEY [--hex]                     remove the record with that key (or KEY and blanks)\n"
    "kvtool kf dump FILE                                  every record in key order: key, length\n"
    "kvtool kf check FILE                                 verify the whole file\n"
    "  KEY and DATA are text, or hex with --hex or a 0x prefix (0x41420A). The key is the\n"
    "  first bytes of the record (1..32). FILE is a host path, else a DOS path.";

// True for whatever stat finds, directories included, and false for every failure of stat, not
// just a missing name.
bool host_exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// A name that exists on the host wins over its reading as a DOS path. Callers must test for null.
KeyedFile* open_file(const std::string& p, int mode) {
  if (host_exists(p)) return kf_open_host(p.c_str(), mode);
  return kf_open(p, mode);
}

// Turns digit pairs into bytes: "4142" gives "AB", an odd count such as "414" is refused, and an
// empty text gives no bytes. After a failure out may hold the pairs done so far.
bool parse_hex(const std::string& s, std::string& out) {
  out.clear();
  if (s.size() % 2) return false;
  for (std::size_t i = 0; i < s.size(); i += 2) {
    char* end = nullptr;
    std::string two = s.substr(i, 2);
    long v = std::strtol(two.c_str(), &end, 16);
    // strtol by itself would accept a sign or a leading blank, so each character is tested as
    // well.
    if (*end || !std::isxdigit(static_cast<unsigned char>(two[0])) ||
        !std::isxdigit(static_cast<unsigned char>(two[1]))) {
      return false;
    }
    out.push_back(static_cast<char>(v));
  }
  return true;
}

// Text, or hex when asked for or written with a 0x prefix.
bool decode(const std::string& s, bool hex, std::string& out) {
  // The prefix works without --hex: "0x41" is the single byte "A". A text that really begins with
  // 0x has to be given as hex. "0x" alone is too short to count as a prefix.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) return parse_hex(s.substr(2), out);
  if (hex) return parse_hex(s, out);
  out = s;
  return true;
}

// Printable form of a key. The backslash is escaped too, so an escape cannot be confused with the
// same characters in a key: "A" and a line feed show as A\x0A.
std::string show(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string to_hex(const std::string& s) {
  std::string out;
  // Unsigned, because a negative char would be widened and print as FFFFFFxx.
  for (unsigned char c : s) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", c);
    out += buf;
  }
  return out;
}

// Splits the words into positional ones and options; options that take a value consume it.
struct Parsed {
  // The words after the command, beginning with FILE.
  std::vector<std::string> pos;
  // Kept as text, where empty means not given.
  std::string page_size, growth, data_file;
  bool hex = false;
  // The reason the words are unusable; run refuses them before any command starts.
  std::string bad;
};

Parsed parse(const Args& a) {
  Parsed p;
  // Starts at 1 because a[0] is the command.
  for (std::size_t i = 1; i < a.size(); ++i) {
    const std::string& w = a[i];
    // Moves i past the value, so the loop does not take it for a word of its own. The value is not
    // inspected: "--file --hex" names a file called --hex.
    auto value = [&](std::string& into) {
      if (i + 1 >= a.size()) {
        p.bad = w + " needs a value";
      } else {
        into = a[++i];
      }
    };
    if (w == "--page-size") {
      value(p.page_size);
    } else if (w == "--growth") {
      value(p.growth);
    } else if (w == "--file") {
      value(p.data_file);
    } else if (w == "--hex") {
      p.hex = true;
    } else if (w.size() > 2 && w.compare(0, 2, "--") == 0) {
      // Two dashes and more are needed to get here, so data such as "-5" or "--" stays positional.
      p.bad = "unknown option " + w;
    } else {
      p.pos.push_back(w);
    }
  }
  return p;
}

// A decimal number; one that does not fit is refused rather than wrapped into range.
bool to_int(const std::string& s, int& v) {
  // Refuses the leading blanks and the '+' that strtol would accept. A lone "-" passes here but
  // fails below, since nothing is converted and end stays at the dash.
  if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-')) return false;
  char* end = nullptr;
  errno = 0;
  long x = std::strtol(s.c_str(), &end, 10);
  // long can be wider than int, so the limits are tested before the cast.
  if (*end || errno != 0 || x < INT_MIN || x > INT_MAX) return false;
  v = static_cast<int>(x);
  return true;
}

// The whole content of a host file; false (with the reason) for a directory or a read error.
bool read_whole_file(const std::string& path, std::string& out, std::string& why) {
  // With an error code the test does not throw; a missing path counts as no directory and is
  // reported by fopen.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    why = path + " is a directory";
    return false;
  }
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) {
    why = "cannot read " + path;
    return false;
  }
  out.clear();
  char chunk[65536];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
    out.append(chunk, n);
    // Stops after the chunk that passes the limit and still returns true, so the caller has to
    // check the length. Of a 1 MB file it takes 65536 bytes.
    if (out.size() > static_cast<std::size_t>(kKfMaxRecord)) break;  // too long anyway
  }
  // Must be asked before fclose, after which the stream is gone.
  const bool bad = std::ferror(in) != 0;
  std::fclose(in);
  if (bad) why = "cannot read " + path;
  return !bad;
}

int cmd_create(const Parsed& p) {
  if (p.pos.size() != 1) return fail("usage: kvtool kf create FILE [--page-size P] [--growth G]");
  // These defaults stay in force when an option is not given.
  int page = 1024, growth = 10;
  if (!p.page_size.empty() && !to_int(p.page_size, page)) return fail("bad page size " + p.page_size);
  if (!p.growth.empty() && !to_int(p.growth, growth)) return fail("bad growth " + p.growth);
  const std::string& file = p.pos[0];
  std::filesystem::path parent = std::filesystem::path(file).parent_path();
  // The file does not exist yet, so its directory decides: a bare name, or one in an existing host
  // directory, is created on the host; other names go to kf_create as DOS paths.
  int rc = parent.empty() || std::filesystem::is_directory(parent)
               ? kf_create_host(file.c_str(), page, growth)
               : kf_create(file, page, growth);
  // This code alone has a text of its own; the others are shown as numbers.
  if (rc == -10) return fail("page size must be an even 512..8192 and growth 4..64");
  if (rc != 0) return fail("cannot create " + file + " (code " + std::to_string(rc) + ")");
  return 0;
}

int cmd_put(const Parsed& p) {
  // Data comes from the third word or from --file, not both. With neither, the record is just its
  // key.
  if (p.pos.size() < 2 || p.pos.size() > 3 || (p.pos.size() == 3 && !p.data_file.empty())) {
    return fail("usage: kvtool kf put FILE KEY [DATA | --file F] [--hex]");
  }
  std::string key, data;
  if (!decode(p.pos[1], p.hex, key)) return fail("bad hex key " + p.pos[1]);
  if (key.empty() || key.size() > static_cast<std::size_t>(kKfMaxKey)) {
    return fail("key must be 1 to 32 bytes");
  }
  if (p.pos.size() == 3 && !decode(p.pos[2], p.hex, data)) return fail("bad hex data " + p.pos[2]);
  if (!p.data_file.empty()) {
    std::string why;
    // The bytes of the file are used as they are; --hex applies to the words alone.
    if (!read_whole_file(p.data_file, data, why)) return fail(why);
  }
  std::string rec = key + data;
  // The key counts towards the limit: with a 32-byte key, 31968 bytes of data still fit.
  // Everything is checked before the file is opened.
  if (rec.size() > static_cast<std::size_t>(kKfMaxRecord)) {
    return fail("record of " + std::to_string(rec.size()) + " bytes is longer than 32000");
  }
  KeyedFile* f = open_file(p.pos[0], kKfNormal);
  if (!f) return fail("cannot open keyed file " + p.pos[0]);
  // Takes the length of the key and then that of the whole record, key included.
  int w = kf_write(f, rec.data(), static_cast<int>(key.size()), static_cast<int>(rec.size()));
  int err = kf_error_state(f);
  // Closed before either result is judged, so a failed write does not leave the file open.
  int c = kf_close(f);
  if (w != 0) return fail("write failed" + (err ? " (error " + std::to_string(err) + ")" : std::string()));
  if (c != 0) return fail("closing failed (code " + std::to_string(c) + ")");
  return 0;
}

// The key length of the record under the cursor.
int current_key_length(const KeyedFile* f) {
  // Valid right after a read or step that returned a record, while the cursor still stands on it.
  const std::uint8_t* at = f->leaf_buffer + f->leaf_cursor;
  // Low byte first: bytes 09 00 make a length of 9.
  return at[2] | at[3] << 8;
}

// Finds the record a user means by `key`: the one with exactly that key, else one whose key is
// `key` followed by blanks, as the desk pads an ID to its field ("lDEPOT" finds "lDEPOT   ").
// The record goes into `record` and its whole key into `stored_key`. Its length, 0 when there
// is none, -1 on a read error.
int find_record(KeyedFile* f, const std::string& key, std::string& record, std::string& stored_key) {
  const int k = static_cast<int>(key.size());
  // The read takes its key from the buffer, and the steps match against what is in it.
  record.assign(kKfMaxRecord, '\0');
  record.replace(0, key.size(), key);
  // Keys that begin with `key` follow each other in key order, the exact one first; past the
  // first whose next byte is above a blank none can be `key` and blanks any more.
  int n = kf_read(f, record.data(), record.size(), k, k);
  for (; n > 0; n = kf_next(f, record.data(), record.size(), k)) {
    const int len = current_key_length(f);
    // The comparison covers the first k bytes of the record, so a shorter key could match with the
    // help of its data. A length beyond n would reach past the bytes read.
    if (len < k || len > n) continue;
    // For "lDEPOT" a key "lDEPOTA" ends the search. A next byte below the blank does not, since
    // the padded key sorts after it.
    if (len > k && static_cast<unsigned char>(record[static_cast<std::size_t>(k)]) > ' ') break;
    // True when no byte from k up to len differs from a blank. With k = 6 and "lDEPOT   " of
    // length 9, the first other byte is at 9 or later, or npos, which is larger still. An exact
    // key has len = k and passes at once.
    if (record.find_first_not_of(' ', static_cast<std::size_t>(k)) >= static_cast<std::size_t>(len)) {
      stored_key = record.substr(0, static_cast<std::size_t>(len));
      // Cuts the buffer from its full size down to the record.
      record.resize(static_cast<std::size_t>(n));
      return n;
    }
  }
  return n < 0 ? -1 : 0;
}

// Both commands find the record in the same way, so an erase removes what a get with the same key
// would show.
int cmd_get_erase(const Parsed& p, bool erase) {
  if (p.pos.size() != 2) return fail(erase ? "usage: kvtool kf erase FILE KEY" : "usage: kvtool kf get FILE KEY");
  std::string key;
  if (!decode(p.pos[1], p.hex, key)) return fail("bad hex key " + p.pos[1]);
  if (key.empty() || key.size() > static_cast<std::size_t>(kKfMaxKey)) return fail("key must be 1 to 32 bytes");
  KeyedFile* f = open_file(p.pos[0], erase ? kKfNormal : kKfReadOnly);
  if (!f) return fail("cannot open keyed file " + p.pos[0]);
  int rc = 0;
  std::string record, stored_key;
  const int n = find_record(f, key, record, stored_key);
  if (n == 0) {
    rc = fail("no record with key " + show(key));
  } else if (n < 0) {
    rc = fail("read failed (error " + std::to_string(kf_error_state(f)) + ")");
  } else if (erase) {
    // Uses the whole stored key, blanks included, which can be longer than the key that was typed.
    if (kf_erase(f, stored_key.data(), static_cast<int>(stored_key.size())) != 0)
      rc = fail("erase failed (error " + std::to_string(kf_error_state(f)) + ")");
  } else if (p.hex) {
    std::printf("%s\n", to_hex(record).c_str());
  } else {
    // Written without a line end, so redirected output holds exactly the bytes of the record.
    std::fwrite(record.data(), 1, record.size(), stdout);
  }
  int c = kf_close(f);
  // A close failure is reported when nothing failed earlier; otherwise the first error stands.
  if (rc == 0 && c != 0) rc = fail("closing failed (code " + std::to_string(c) + ")");
  return rc;
}

int cmd_dump(const Parsed& p) {
  if (p.pos.size() != 1) return fail("usage: kvtool kf dump FILE");
  KeyedFile* f = open_file(p.pos[0], kKfReadOnly);
  if (!f) return fail("cannot open keyed file " + p.pos[0]);
  std::string buf(kKfMaxRecord, '\0');
  long count = 0;
  // With a key length of 0 there is nothing to match, so the walk begins at the first record and
  // takes in all of them.
  int n = kf_read(f, buf.data(), buf.size(), 0, 0);
  for (; n > 0; n = kf_next(f, buf.data(), buf.size(), 0)) {
    const std::uint8_t* at = f->leaf_buffer + f->leaf_cursor;
    int k = at[2] | at[3] << 8;
    std::printf("%s %d\n", show(buf.substr(0, static_cast<std::size_t>(k))).c_str(), n);
    ++count;
  }
  int err = kf_error_state(f);
  kf_close(f);
  // n is 0 at the normal end and negative on an error. The records printed before the error stay
  // on the output.
  if (n < 0) return fail("reading stopped after " + std::to_string(count) + " records (error " + std::to_string(err) + ")");
  std::printf("%ld records\n", count);
  return 0;
}

int cmd_check(const Parsed& p) {
  if (p.pos.size() != 1) return fail("usage: kvtool kf check FILE");
  std::string file = p.pos[0];
  if (!host_exists(file)) {
    // The checker is given a host path, so a DOS path is translated first.
    auto host = dos::host_path(file);
    if (!host || !host_exists(*host)) return fail("no such file " + file);
    file = *host;
  }
  KfCheckResult r = kf_check_file(file);
  // A zero means the check did not get that far, so the line is left out; the slot below works
  // alike.
  if (r.page_size) std::printf("page size %d, growth %d\n", r.page_size, r.growth);
  if (r.slot) {
    std::printf("current header: slot %d, generation %d", r.slot, r.generation);
    if (r.other_generation) std::printf(" (other slot: generation %d)", r.other_generation);
    std::printf("\n");
    std::printf("%d pages: %ld index, %ld leaves, %ld chain, %ld free", r.page_count, r.index_pages, r.leaves,
                r.chain_pages, r.free_pages);
    if (r.unlisted_free_pages) std::printf(" (%ld to be taken up at the next open)", r.unlisted_free_pages);
    std::printf("; %ld records\n", r.records);
  }
  for (const auto& w : r.warnings) std::printf("warning: %s\n", w.c_str());
  for (const auto& e : r.errors) std::printf("error: %s\n", e.c_str());
  // Warnings are printed but do not change the status.
  if (!r.ok()) return fail(file + ": " + std::to_string(r.errors.size()) + " errors");
  std::printf("ok\n");
  return 0;
}

int run(const Args& a) {
  if (a.empty()) return fail(std::string("missing command\n") + kUsage);
  Parsed p = parse(a);
  // A bad option is reported ahead of an unknown command.
  if (!p.bad.empty()) return fail(p.bad);
  const std::string& cmd = a[0];
  if (cmd == "create") return cmd_create(p);
  if (cmd == "put") return cmd_put(p);
  if (cmd == "get") return cmd_get_erase(p, false);
  if (cmd == "erase") return cmd_get_erase(p, true);
  if (cmd == "dump") return cmd_dump(p);
  if (cmd == "check") return cmd_check(p);
  return fail("unknown command kf " + cmd + "\n" + kUsage);
}

}  // namespace

KVTOOL_GROUP(kf, "kf", kUsage, run);
