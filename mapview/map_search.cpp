#include "mapview/map_search.h"

#include "platform/dos/dos_path.h"

void map_search_dirs(const std::function<bool(const std::string& dir)>& visit, std::size_t longest) {
  if (!visit("")) return;
  const std::string path = dos::path_variable();
  std::size_t pos = 0;
  while (pos < path.size()) {
    std::size_t end = path.find(';', pos);
    if (end == std::string::npos) end = path.size();
    const std::string entry = path.substr(pos, end - pos);
    pos = end + 1;
    if (entry.empty() || entry.size() > longest) continue;
    if (!visit(entry)) return;
  }
}

std::string map_search_pattern(const std::string& dir, const char* name) {
  if (dir.empty()) return name;
  const char last = dir.back();
  return dir + (last == '\\' || last == ':' ? "" : "\\") + name;
}
