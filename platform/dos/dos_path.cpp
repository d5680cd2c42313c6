// Drive table and DOS path mapping.
#include "platform/dos/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos_state.h"

#ifndef KV_PROGDATA_DIR
#define KV_PROGDATA_DIR ""
#endif

extern char** environ;

namespace dos {

// The single state of the process, built on the first call and shared by the drive table and the
// directory searches.
DosState& dos_state() {
  static DosState state;
  return state;
}

namespace {

// Gives 0 to 25, or -1 for anything but an ASCII letter; callers test for -1 before they use it as
// an index.
int drive_index(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return -1;
  return letter - 'A';
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// strchr also finds the terminator of its string, so NUL has to be ruled out separately. The dot
// and the blank are not name characters.
bool is_name_char(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // Code page 437 letters above 127 are valid on DOS, but host names are UTF-8 and would not
  // map back one to one, so only the ASCII punctuation DOS allows is accepted.
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

// Returns the path with links resolved, the form that `inside` needs for its comparison of
// prefixes.
std::optional<std::string> real_dir(const std::string& host_dir) {
  char buf[PATH_MAX];
  if (!::realpath(host_dir.c_str(), buf)) return std::nullopt;
  struct stat st;
  if (::stat(buf, &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  std::string s(buf);
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Both paths must already be real ones. The length test comes first so that the character after
// the root exists when it is read.
bool inside(const std::string& root, const std::string& real) {
  if (real == root) return true;
  if (root == "/") return !real.empty() && real[0] == '/';
  return real.size() > root.size() && real.compare(0, root.size(), root) == 0 &&
         real[root.size()] == '/';
}

// The host path of `name` inside the real directory `dir`, found without regard to case among
// the valid 8.3 names there. An exact (upper-case) match wins over other spellings. Sets
// `blocked` when a matching entry exists but leads outside the drive or nowhere.
std::optional<std::string> find_entry(const std::string& root, const std::string& dir,
                                      const std::string& name, bool& blocked) {
  blocked = false;
  // A directory that cannot be read counts as holding no match, and `blocked` stays false.
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* e = ::readdir(d)) {
    std::string host = e->d_name;
    if (host == "." || host == "..") continue;
    // `name` must already be in the upper-case form that dos_name gives, as the components from
    // parse_path are.
    if (host.back() == '.' || dos_name(host) != name) continue;
    if (host == name) {
      best = host;
      break;
    }
    // Of several spellings the lowest in byte order wins, so the choice does not depend on the
    // order of readdir: "Week1.rou" comes before "week1.rou".
    if (!best || host < *best) best = host;
  }
  ::closedir(d);
  if (!best) return std::nullopt;
  std::string full = dir == "/" ? "/" + *best : dir + "/" + *best;
  char buf[PATH_MAX];
  // Resolves the entry at every step, so a link partway along the path cannot lead out of the
  // drive. A dangling link is blocked as well; otherwise Create could offer that very name, and
  // opening it would create the link's target.
  if (!::realpath(full.c_str(), buf) || !inside(root, buf)) {
    blocked = true;
    return std::nullopt;
  }
  return full;
}

bool is_directory(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Maps parsed components onto the host; the result is a host path inside the drive's root.
std::optional<std::string> resolve(const DosPath& p, Resolve how) {
  ensure_drives();
  // p.drive must be an upper-case letter, which parse_path guarantees.
  const std::string& root = dos_state().roots[static_cast<std::size_t>(p.drive - 'A')];
  if (root.empty()) return std::nullopt;
  if (p.parts.empty()) {
    // The root always exists, so there is nothing to create.
    if (how == Resolve::Create) return std::nullopt;
    return root;
  }
  std::string dir = root;
  for (std::size_t i = 0; i < p.parts.size(); ++i) {
    const bool last = i + 1 == p.parts.size();
    // Tested for each component, so "C:\\CON\\X.TXT" is refused too.
    if (is_device_name(p.parts[i])) return std::nullopt;
    bool blocked = false;
    auto found = find_entry(root, dir, p.parts[i], blocked);
    if (!found) {
      // Only the last component may be missing, so Create never stands in for a missing directory.
      // A new name is returned in upper case, while an existing file keeps its host spelling.
      if (last && how == Resolve::Create && !blocked) {
        return dir == "/" ? "/" + p.parts[i] : dir + "/" + p.parts[i];
      }
      return std::nullopt;
    }
    if (!last && !is_directory(*found)) return std::nullopt;
    dir = *found;
  }
  return dir;
}

}  // namespace

// Puts off reading the environment until a drive is first needed.
void ensure_drives() {
  if (!dos_state().drives_ready) reset_drives_from_environment();
}

void reset_drives_from_environment() {
  DosState& s = dos_state();
  // Set before the mappings below, because set_drive calls ensure_drives while this is false and
  // the two would call each other without end.
  s.drives_ready = true;
  for (auto& r : s.roots) r.clear();
  for (auto& d : s.directories) d.clear();
  // Index 2 is drive C.
  s.current = 2;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd)) set_drive('C', cwd);
  // When the variable is set, the built-in directory is not tried, even if the variable's
  // directory cannot be mapped.
  if (const char* d = std::getenv("KVDESK_DRIVE_D")) {
    set_drive('D', d);
  } else if (KV_PROGDATA_DIR[0] != '\0') {
    set_drive('D', KV_PROGDATA_DIR);
  }
  static constexpr char kPrefix[] = "KVDESK_DRIVE_";
  constexpr std::size_t kLen = sizeof kPrefix - 1;
  // Runs last, so a variable for C replaces the working directory. If its directory does not
  // exist, set_drive changes nothing and the earlier mapping stays.
  for (char** e = environ; e && *e; ++e) {
    const char* v = *e;
    if (std::strncmp(v, kPrefix, kLen) != 0) continue;
    // Wants exactly one letter and then '=', so "KVDESK_DRIVE_E=/data" maps E and
    // "KVDESK_DRIVE_EX=/data" is passed over. The letter test comes first and stops at the end of
    // a short string.
    if (drive_index(v[kLen]) < 0 || v[kLen + 1] != '=') continue;
    set_drive(v[kLen], v + kLen + 2);
  }
}

bool set_drive(char letter, std::string_view host_dir) {
  const int i = drive_index(letter);
  if (i < 0 || host_dir.empty()) return false;
  auto real = real_dir(std::string(host_dir));
  if (!real) return false;
  DosState& s = dos_state();
  // The defaults must be loaded before the new root is stored, or the first later use would load
  // them and wipe it out.
  if (!s.drives_ready) ensure_drives();
  s.roots[static_cast<std::size_t>(i)] = *real;
  // The old current directory belonged to the former root and may not exist under the new one.
  s.directories[static_cast<std::size_t>(i)].clear();
  return true;
}

void remove_drive(char letter) {
  const int i = drive_index(letter);
  if (i < 0) return;
  ensure_drives();
  dos_state().roots[static_cast<std::size_t>(i)].clear();
  dos_state().directories[static_cast<std::size_t>(i)].clear();
}

// No value both for a letter that is none and for a drive that is not mapped.
std::optional<std::string> drive_root(char letter) {
  const int i = drive_index(letter);
  if (i < 0) return std::nullopt;
  ensure_drives();
  const std::string& r = dos_state().roots[static_cast<std::size_t>(i)];
  if (r.empty()) return std::nullopt;
  return r;
}

char current_drive() {
  ensure_drives();
  return static_cast<char>('A' + dos_state().current);
}

bool set_current_drive(char letter) {
  const int i = drive_index(letter);
  if (i < 0) return false;
  ensure_drives();
  // Only a mapped drive can become current, so a refused change leaves the old one in force.
  if (dos_state().roots[static_cast<std::size_t>(i)].empty()) return false;
  dos_state().current = i;
  return true;
}

// Letter 0 means the current drive. The text has neither drive letter nor leading backslash, so
// the root gives an empty string, while an unmapped drive gives no value.
std::optional<std::string> current_directory(char letter) {
  ensure_drives();
  const int i = letter == 0 ? dos_state().current : drive_index(letter);
  if (i < 0 || dos_state().roots[static_cast<std::size_t>(i)].empty()) return std::nullopt;
  std::string out;
  for (const auto& part : dos_state().directories[static_cast<std::size_t>(i)]) {
    if (!out.empty()) out += '\\';
    out += part;
  }
  return out;
}

bool change_directory(std::string_view dos_path) {
  if (dos_path.empty()) return false;
  auto p = parse_path(dos_path);
  if (!p) return false;
  auto host = resolve(*p, Resolve::Existing);
  if (!host || !is_directory(*host)) return false;
  // DOS holds a current directory of at most 63 characters (the callers' buffers rely on it).
  std::size_t length = 0;
  // Counts one separator for each component, one more than the joined text has, so the limit of 64
  // allows 63 characters. "DATA\\SUB" counts as 9 and is 8 long.
  for (const auto& part : p->parts) length += part.size() + 1;
  if (length > 64) return false;
  // Sets the directory of the drive named in the path and does not make that drive current. The
  // DOS components are kept, not the host path, so each later use looks them up anew.
  dos_state().directories[static_cast<std::size_t>(p->drive - 'A')] = p->parts;
  return true;
}

// Everything after the first dot is the extension, and a dot is no name character, so "A.B.C" is
// refused. "README." passes with an empty extension; ".ENV" fails for want of a name.
bool is_valid_83(std::string_view name) {
  const auto dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > 8) return false;
  for (char c : base)
    if (!is_name_char(c)) return false;
  if (dot == std::string_view::npos) return true;
  const std::string_view ext = name.substr(dot + 1);
  if (ext.size() > 3) return false;
  for (char c : ext)
    if (!is_name_char(c)) return false;
  return true;
}

// An empty result means the name is not valid. A final dot is dropped, so "readme." and "README"
// give the same name.
std::string dos_name(std::string_view name) {
  if (!is_valid_83(name)) return {};
  std::string out;
  for (char c : name) out += upper(c);
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

// Looks only at the part before the first dot, so "prn.txt" is a device too.
bool is_device_name(std::string_view name) {
  std::string base;
  for (char c : name.substr(0, name.find('.'))) base += upper(c);
  static constexpr const char* kDevices[] = {"PRN",  "LPT1", "LPT2", "LPT3", "CON",  "NUL",
                                             "AUX",  "COM1", "COM2", "COM3", "COM4", "CLOCK$"};
  for (const char* d : kDevices)
    if (base == d) return true;
  return false;
}

// The root comes out as "C:\\", and other paths have no final backslash. As the drive and all
// components are written out, parsing the text again does not depend on the current directory.
std::string DosPath::text() const {
  std::string out{drive, ':', '\\'};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '\\';
    out += parts[i];
  }
  return out;
}

// Works on the text and the drive table alone and does not ask whether the path or even the drive
// exists. With DATA current, "..\\SUB\\X.TXT" starts as DATA, loses it at "..", and ends as SUB,
// X.TXT.
std::optional<DosPath> parse_path(std::string_view path) {
  ensure_drives();
  DosPath p;
  if (path.size() >= 2 && path[1] == ':') {
    const int i = drive_index(path[0]);
    if (i < 0) return std::nullopt;
    p.drive = static_cast<char>('A' + i);
    path.remove_prefix(2);
  } else {
    p.drive = static_cast<char>('A' + dos_state().current);
  }
  // Without a leading separator the path starts in the current directory of its own drive, so
  // "D:X.TXT" uses D's directory even while C is current.
  if (path.empty() || (path[0] != '\\' && path[0] != '/')) {
    p.parts = dos_state().directories[static_cast<std::size_t>(p.drive - 'A')];
  }
  std::size_t pos = 0;
  // The bound includes the size, so an empty path or a final separator gives one more empty part,
  // which is skipped. `pos` then passes the end and the loop stops.
  while (pos <= path.size()) {
    std::size_t end = path.find_first_of("\\/", pos);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!p.parts.empty()) p.parts.pop_back();  // ".." at the root stays at the root
      continue;
    }
    std::string name = dos_name(part);
    // One invalid component refuses the whole path, even if a later ".." would have removed it.
    if (name.empty()) return std::nullopt;
    p.parts.push_back(std::move(name));
  }
  return p;
}

std::optional<std::string> full_path(std::string_view dos_path) {
  auto p = parse_path(dos_path);
  if (!p) return std::nullopt;
  return p->text();
}

std::optional<std::string> host_path(std::string_view dos_path, Resolve how) {
  // parse_path would take empty text as the current directory; here it is refused, so callers who
  // mean that directory pass ".".
  if (dos_path.empty()) return std::nullopt;
  auto p = parse_path(dos_path);
  if (!p) return std::nullopt;
  return resolve(*p, how);
}

// Read from the environment at each call and returned unchecked, with the root of D as the
// default.
std::string path_variable() {
  const char* v = std::getenv("KVDESK_PATH");
  return v ? std::string(v) : std::string("D:\\");
}


}  // namespace dos
