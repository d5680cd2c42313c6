// Reading of the kernel's small text files (device and printer descriptions): "key value"
// lines, '#' comments, blank lines; bounded in size, every number range-checked.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gk {
// False when the file is missing, unreadable or longer than `limit` bytes.
bool read_small_file(const std::string& host_path, std::size_t limit, std::string& out);
// Takes the next setting off `text`; false at the end.
bool next_setting(std::string_view& text, std::string_view& key, std::string_view& value);
// A decimal integer within [lo, hi].
bool parse_int(std::string_view text, int lo, int hi, int& out);
}  // namespace gk
