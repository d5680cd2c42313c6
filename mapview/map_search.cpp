/*
 * Feeds directories to a callback one at a time, and joins a directory to a file name.
 */
#include "mapview/map_search.h"

#include <cctype>

#include "platform/dos/dos_path.h"

void map_search_dirs(const std::function<bool(const std::string& dir)>& visit, std::size_t longest, PathSplit split) {
  if (!visit("")) return;
  const std::string path = dos::path_variable();
  std::string entry;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    // A ';' is supplied one step past the end, so the last entry is flushed like the others.
    const char c = i < path.size() ? path[i] : ';';
    const bool drive = entry.size() == 1 && std::isalpha(static_cast<unsigned char>(entry[0])) != 0;
    if (c != ';' && (c != ':' || split == PathSplit::Semicolons || drive)) {
      entry += c;
      continue;
    }
    if (!entry.empty() && entry.size() <= longest && !visit(entry)) return;
    entry.clear();
  }
}

std::string map_search_pattern(const std::string& dir, const char* name) {
  if (dir.empty()) return name;
  const char last = dir.back();
  // "C:" gets no backslash, as "C:\" would mean the root.
  return dir + (last == '\\' || last == ':' ? "" : "\\") + name;
}
