/*
 * Opens, describes, deletes and renames files by DOS path, turning each path into a host path
 * first and refusing it when that fails. Opening and renaming look for device names before they
 * touch the host. The existence, size, delete and rename services all rest on the one stat in
 * file_info, so they agree on what counts as a file.
 */
#include "platform/dos/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos/dos_clock.h"
#include "platform/dos/dos_find.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_printer.h"

namespace dos {

namespace {

// The colon counts as a cut too, so "C:PRN" gives "PRN".
std::string last_component(std::string_view p) {
  const auto cut = p.find_last_of("\\/:");
  return std::string(cut == std::string_view::npos ? p : p.substr(cut + 1));
}

// Empty for an ordinary name. The extension is dropped first, so "lpt1.txt" gives "LPT1".
std::string device_of(std::string_view p) {
  const std::string last = last_component(p);
  if (!is_device_name(last)) return {};
  std::string base = dos_name(last.substr(0, last.find('.')));
  return base;
}

}  // namespace

std::FILE* open_file(std::string_view dos_path, const char* mode) {
  if (!mode || !*mode) return nullptr;
  const bool create = mode[0] == 'w' || mode[0] == 'a';
  if (!create && mode[0] != 'r') return nullptr;
  const std::string dev = device_of(dos_path);
  // The printer is an output, so a plain read is refused, while "r+" passes because it can write.
  if (dev == "PRN" || dev == "LPT1") return create || std::strchr(mode, '+') ? printer_open() : nullptr;
  if (dev == "NUL") return std::fopen("/dev/null", mode);
  if (!dev.empty()) return nullptr;
  auto host = host_path(dos_path, create ? Resolve::Create : Resolve::Existing);
  if (!host) return nullptr;
  struct stat st;
  // A failing stat is no error here, since a file about to be created does not exist yet.
  if (::stat(host->c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return nullptr;
  return std::fopen(host->c_str(), mode);
}

int close_file(std::FILE* stream) { return printer_close(stream); }

std::optional<FileInfo> file_info(std::string_view dos_path) {
  auto host = host_path(dos_path);
  if (!host) return std::nullopt;
  struct stat st;
  if (::stat(host->c_str(), &st) != 0) return std::nullopt;
  FileInfo info;
  if (S_ISDIR(st.st_mode)) {
    info.attributes = kAttrDirectory;
  } else if (S_ISREG(st.st_mode)) {
    info.attributes = kAttrArchive;
    info.size = st.st_size;
  } else {
    return std::nullopt;
  }
  // Goes by the owner's write bit alone, not by whether this process could write.
  if ((st.st_mode & S_IWUSR) == 0) info.attributes |= kAttrReadOnly;
  pack_timestamp(st.st_mtime, info.date, info.time);
  return info;
}

bool file_exists(std::string_view dos_path) {
  auto info = file_info(dos_path);
  return info && !info->directory();
}

std::optional<std::int64_t> file_size(std::string_view dos_path) {
  auto info = file_info(dos_path);
  if (!info || info->directory()) return std::nullopt;
  return info->size;
}

int delete_file(std::string_view dos_path) {
  auto info = file_info(dos_path);
  if (!info) return kErrFileNotFound;
  // The host's unlink looks at the directory's permissions, not the file's, so the read-only bit
  // has to be tested here.
  if (info->directory() || (info->attributes & kAttrReadOnly)) return kErrAccessDenied;
  auto host = host_path(dos_path);
  if (!host || ::unlink(host->c_str()) != 0) return kErrAccessDenied;
  return 0;
}

int rename_file(std::string_view from, std::string_view to) {
  auto a = parse_path(from);
  auto b = parse_path(to);
  if (!a || !b) return kErrPathNotFound;
  // No components means the root of a drive, which cannot be renamed.
  if (a->parts.empty() || b->parts.empty()) return kErrAccessDenied;
  if (a->drive != b->drive) return kErrNotSameDevice;
  if (is_device_name(a->parts.back()) || is_device_name(b->parts.back())) return kErrAccessDenied;
  auto info = file_info(a->text());
  if (!info) return kErrFileNotFound;
  if (info->directory()) return kErrAccessDenied;
  const auto src = host_path(a->text());
  if (!src) return kErrFileNotFound;
  if (const auto existing = host_path(b->text())) {
    // Only a new spelling of the same file is no clash.
    if (*existing != *src) return kErrAccessDenied;
  }
  // The parent is resolved alone and the new name added by hand. Mapping the whole path would
  // return an existing file's old spelling, and week1.rou could never become WEEK1.ROU on the
  // host.
  DosPath parent = *b;
  parent.parts.pop_back();
  const auto dir = host_path(parent.text());
  if (!dir) return kErrPathNotFound;
  const std::string dest = (*dir == "/" ? "" : *dir) + "/" + b->parts.back();
  if (dest == *src) return 0;
  // Never replace a host file, not even one the desk cannot see.
  if (::renameat2(AT_FDCWD, src->c_str(), AT_FDCWD, dest.c_str(), RENAME_NOREPLACE) != 0)
    return kErrAccessDenied;
  return 0;
}

}  // namespace dos
