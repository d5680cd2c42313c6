/*
 * Shows a host directory the way a DOS search would: valid 8.3 names only, with DOS attributes,
 * sorted by name. find_first reads the whole directory at once, returns the first match and keeps
 * the list in the shared DOS state under a number. That number travels in the reserved bytes of
 * the caller's record, and find_next uses it to fetch the next match. The caller must therefore
 * hand the record back with those bytes intact, and files created after find_first do not appear.
 */
#include "platform/dos/dos_find.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/dos_clock.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_state.h"

namespace dos {

namespace {

// Searches a program never finishes are dropped after this many newer ones.
constexpr std::size_t kMaxOpenSearches = 32;

using Fcb = std::array<char, 11>;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void fill_field(std::string_view text, char* field, std::size_t width) {
  std::size_t i = 0;
  for (char c : text) {
    if (i == width) break;
    if (c == '*') {
      while (i < width) field[i++] = '?';
      break;
    }
    field[i++] = upper(c);
  }
}

// "WEEK1.ROU" becomes "WEEK1   ROU". The two dot names are copied whole, because a split at the
// first dot would leave them no name part.
Fcb to_fcb(std::string_view name) {
  Fcb f;
  f.fill(' ');
  if (name == "." || name == "..") {
    std::memcpy(f.data(), name.data(), name.size());
    return f;
  }
  const auto dot = name.find('.');
  fill_field(name.substr(0, dot), f.data(), 8);
  if (dot != std::string_view::npos) fill_field(name.substr(dot + 1), f.data() + 8, 3);
  return f;
}

// Each character is tested as a one-letter name, so length is not limited here; fill_field cuts
// what is too long.
bool pattern_chars_ok(std::string_view p) {
  for (char c : p) {
    if (c == '*' || c == '?' || c == '.') continue;
    if (!is_valid_83(std::string_view(&c, 1))) return false;
  }
  return !p.empty();
}

void fill_entry(const FoundName& f, std::uint32_t search, FileEntry& e) {
  std::memset(e.reserved, 0, sizeof e.reserved);
  // Low byte first, the order in which find_next puts the number together again.
  for (int i = 0; i < 4; ++i) e.reserved[i] = static_cast<std::uint8_t>(search >> (8 * i));
  e.attributes = f.attributes;
  e.time = f.time;
  e.date = f.date;
  e.size = f.size;
  std::memset(e.name, 0, sizeof e.name);
  // Copies at most 12 characters into the zeroed field, so the last byte stays NUL.
  std::memcpy(e.name, f.name.data(), std::min(f.name.size(), sizeof e.name - 1));
}

// The character after the root must be a slash, or "/srv/c2" would count as inside "/srv/c".
bool inside(const std::string& root, const char* real) {
  const std::size_t n = root.size();
  if (root == real) return true;
  if (root == "/") return real[0] == '/';
  return std::strncmp(real, root.c_str(), n) == 0 && real[n] == '/';
}

std::optional<FoundName> describe(const std::string& root, const std::string& host,
                                  std::string name) {
  char real[PATH_MAX];
  // Links are followed before the test, so an entry is judged by where it leads; a dangling link
  // is left out.
  if (!::realpath(host.c_str(), real) || !inside(root, real)) return std::nullopt;
  struct stat st;
  if (::stat(real, &st) != 0) return std::nullopt;
  FoundName f;
  f.name = std::move(name);
  if (S_ISDIR(st.st_mode)) {
    f.attributes = kAttrDirectory;
  } else if (S_ISREG(st.st_mode)) {
    f.attributes = kAttrArchive;
    // The record holds a signed 32-bit size, so larger files show the largest value that fits.
    f.size = st.st_size > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(st.st_size);
  } else {
    return std::nullopt;  // devices, sockets and pipes are no DOS files
  }
  if ((st.st_mode & S_IWUSR) == 0) f.attributes |= kAttrReadOnly;
  pack_timestamp(st.st_mtime, f.date, f.time);
  return f;
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
  const Fcb p = to_fcb(pattern), n = to_fcb(name);
  for (std::size_t i = 0; i < p.size(); ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

int find_first(std::string_view pattern, std::uint8_t attributes, FileEntry& entry) {
  std::memset(&entry, 0, sizeof entry);
  const std::size_t cut = pattern.find_last_of("\\/:");
  // The separator stays with the directory: "C:\\*.*" searches the root, "C:*.*" the current
  // directory of C.
  const std::string_view dir = cut == std::string_view::npos ? "" : pattern.substr(0, cut + 1);
  const std::string_view name = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
  // "C:" alone means that drive's current directory, as does an empty directory part.
  auto parsed = parse_path(dir);
  if (!parsed) return kErrPathNotFound;
  // host_path refuses empty text, so "." stands for the current directory.
  auto host = host_path(dir.empty() ? std::string_view(".") : dir);
  if (!host) return kErrPathNotFound;
  struct stat st;
  if (::stat(host->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kErrPathNotFound;
  if (!pattern_chars_ok(name)) return kErrFileNotFound;
  if (attributes == kAttrVolume) return kErrNoMoreFiles;

  const std::string root = *drive_root(parsed->drive);
  const bool want_dirs = (attributes & kAttrDirectory) != 0;
  DirectorySearch search;
  // The root of a DOS drive has no dot entries; elsewhere they come ahead of the sorted names.
  if (want_dirs && !parsed->parts.empty()) {
    for (const char* dot : {".", ".."}) {
      if (!wildcard_match(name, dot)) continue;
      if (auto f = describe(root, *host + "/" + dot, dot)) search.entries.push_back(*f);
    }
  }
  std::vector<FoundName> found;
  if (DIR* d = ::opendir(host->c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string h = e->d_name;
      // dos_name drops a final dot, so "AB." would be listed as "AB", a name under which path
      // lookup does not find it.
      if (h == "." || h == ".." || h.back() == '.') continue;
      std::string dn = dos_name(h);
      if (dn.empty() || !wildcard_match(name, dn)) continue;
      if (std::any_of(found.begin(), found.end(), [&](const FoundName& f) { return f.name == dn; }))
        continue;  // two host spellings of one DOS name: the directory shows it once
      auto f = describe(root, *host + "/" + h, dn);
      if (!f) continue;
      if ((f->attributes & kAttrDirectory) && !want_dirs) continue;
      found.push_back(*f);
    }
    ::closedir(d);
  }
  // readdir promises no order.
  std::sort(found.begin(), found.end(),
            [](const FoundName& a, const FoundName& b) { return a.name < b.name; });
  search.entries.insert(search.entries.end(), found.begin(), found.end());
  if (search.entries.empty()) return kErrFileNotFound;

  DosState& s = dos_state();
  const std::uint32_t id = s.next_search++;
  // When the counter wraps it skips 0, the number a zeroed record carries.
  if (s.next_search == 0) s.next_search = 1;
  while (s.searches.size() >= kMaxOpenSearches) s.searches.erase(s.searches.begin());
  search.next = 1;
  fill_entry(search.entries[0], id, entry);
  // The first match is already handed out, so a search with a single match is not stored and
  // find_next ends at once.
  if (search.entries.size() > 1) s.searches.emplace(id, std::move(search));
  return 0;
}

int find_next(FileEntry& entry) {
  std::uint32_t id = 0;
  for (int i = 0; i < 4; ++i) id |= static_cast<std::uint32_t>(entry.reserved[i]) << (8 * i);
  DosState& s = dos_state();
  auto it = s.searches.find(id);
  if (it == s.searches.end()) return kErrNoMoreFiles;
  DirectorySearch& search = it->second;
  // The index is in range: a stored search has at least two entries and is erased as soon as its
  // last one is handed out.
  fill_entry(search.entries[search.next++], id, entry);
  if (search.next >= search.entries.size()) s.searches.erase(it);
  return 0;
}

}  // namespace dos
