// File services by DOS path. Every caller in the desk goes through these (or host_path), so a
// path read from a data file can name only files inside the drives.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

namespace dos {

// Opens a file with a C stdio mode. Modes beginning 'r' need the file; 'w' and 'a' create it
// (upper-case host name) when missing. The device names PRN and LPT1 (in any directory, with
// any extension, as DOS had it) open the printer port, NUL the null device. Directories, other
// devices and unmappable paths give null.
std::FILE* open_file(std::string_view dos_path, const char* mode);
// Closes a stream from open_file (printer streams included). The close result.
int close_file(std::FILE* stream);

struct FileInfo {
  std::uint8_t attributes = 0;  // kAttr* of dos_find.h
  std::uint16_t date = 0, time = 0;
  std::int64_t size = 0;
  bool directory() const { return (attributes & 0x10) != 0; }
};
std::optional<FileInfo> file_info(std::string_view dos_path);
bool file_exists(std::string_view dos_path);  // a file, not a directory
std::optional<std::int64_t> file_size(std::string_view dos_path);

// DOS delete: files only. 0, or the DOS error code (kErrFileNotFound, kErrAccessDenied).
int delete_file(std::string_view dos_path);
// DOS rename (also moves within a drive): the new name must not exist and must be on the same
// drive. 0, or kErrFileNotFound, kErrPathNotFound, kErrAccessDenied, kErrNotSameDevice.
int rename_file(std::string_view from, std::string_view to);

}  // namespace dos
