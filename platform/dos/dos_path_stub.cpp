// Placeholder until the drive table lands: DOS paths are taken as host paths as they stand.
#include "platform/dos/dos_path.h"

namespace dos {
std::optional<std::string> host_path(std::string_view dos_path, Resolve) {
  if (dos_path.empty()) return std::nullopt;
  return std::string(dos_path);
}
}  // namespace dos
