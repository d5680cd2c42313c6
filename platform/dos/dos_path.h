// DOS view of the host file system: the desk names files by DOS paths ("C:\ROUTES\WEEK1.ROU"),
// and this layer maps them onto host directories through the drive table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dos {

// How a DOS path is to be mapped.
enum class Resolve {
  Existing,  // every component must exist (case-insensitive match)
  Create,    // every directory must exist; the last component may be new (upper-case host name)
};

// Maps a DOS path (absolute, drive-relative or relative to the current directory; '\' or '/')
// to the host path of the file. Empty when a component is missing, a name is not a valid 8.3
// name or the drive is unknown.
std::optional<std::string> host_path(std::string_view dos_path, Resolve how = Resolve::Existing);

}  // namespace dos
