// Finding the desk's own files (definition library, help file, splash picture, device files,
// maps) in the current directory or along the DOS PATH.
#pragma once

#include <cstddef>
#include <string>

// 1 with the path in out when the file is in the current directory (out = the name) or in a
// PATH entry (out = entry + '\' + name); 0 otherwise.
int app_find_on_path(const char* file_name, std::string& out);
// The same into a buffer of out_size bytes; a path that does not fit counts as not found there.
int app_find_on_path(const char* file_name, char* out, std::size_t out_size);
