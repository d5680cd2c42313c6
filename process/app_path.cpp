/*
 * Tries the bare name first, then each PATH entry from left to right, and stops at the first hit.
 * The string version does the search; the buffer version copies its result, so both find the same
 * file.
 */
#include "process/app_path.h"

#include <cstring>
#include <string_view>

#include "platform/dos/dos_find.h"
#include "platform/dos/dos_path.h"

namespace {

constexpr std::size_t kEntryMax = 80;  // a PATH entry with its '\' may not be longer

// Attribute 0 asks for plain files, so a directory of that name does not match.
bool exists(const std::string& pattern) {
  dos::FileEntry entry{};
  return dos::find_first(pattern, 0, entry) == 0;
}

}  // namespace

int app_find_on_path(const char* file_name, std::string& out) {
  if (!file_name || !*file_name) return 0;
  const std::string name(file_name);
  if (exists(name)) {
    out = name;
    return 1;
  }
  const std::string path = dos::path_variable();
  if (path.empty()) return 0;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = path.find(';', pos);
    if (end == std::string::npos) end = path.size();
    std::string entry = path.substr(pos, end - pos);
    pos = end + 1;
    // An empty entry tries the bare name again, as the DOS desk did.
    if (!entry.empty() && entry.back() != '\\') entry += '\\';
    if (entry.size() > kEntryMax) continue;
    if (exists(entry + name)) {
      out = entry + name;
      return 1;
    }
  }
  return 0;
}

int app_find_on_path(const char* file_name, char* out, std::size_t out_size) {
  std::string found;
  // The NUL counts too: a 15-character path needs 16 bytes. On failure `out` is not written.
  if (!out || out_size == 0 || !app_find_on_path(file_name, found) || found.size() + 1 > out_size) return 0;
  std::memcpy(out, found.c_str(), found.size() + 1);
  return 1;
}
