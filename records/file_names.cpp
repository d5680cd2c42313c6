/*
 * Builds DOS file names from a directory, a base name and a type letter, and wraps file search,
 * stream and memory calls for callers that pass plain pointers. The search keeps its position in
 * one static record, so starting a second search abandons the first.
 */
#include "records/file_names.h"

#include <cstdlib>
#include <cstring>

#include "platform/dos/dos_file.h"

namespace {

struct FileNamesState {
  // One search record for the whole program: one directory search runs at a time.
  FileEntry find_record{};
};

FileNamesState& file_names() {
  static FileNamesState state;
  return state;
}

}  // namespace

const char* fil_type_extension(char type_letter) {
  switch (type_letter) {
    case 'e': return ".env";
    case 'o': return ".ord";
    case 'r': return ".rou";
    case 'm': return ".mtx";
    case 's': return ".slm";
    case 'k': return ".kvl";
    case 'l': return ".log";
    case 't': return ".tmp";
    case 'd': return ".dom";
    case '0': return ".erp";
    case '1': return ".orp";
    case '2': return ".rrp";
    case '3': return ".srp";
    case 'a': return ".ann";
    default: return "";
  }
}

void fil_make_path(const char* directory, const char* base_name, char type_letter, char* out_path) {
  // The directory loop can fill all 80 characters and a backslash makes 81, so the spare 16 keep
  // an overlong directory inside the buffer until the length check refuses it.
  char work[kFilPathSize + 16] = {};
  std::size_t n = 0;
  // The directory: up to its first blank or terminator, within the path size.
  if (directory) {
    while (n < kFilPathSize && directory[n] != '\0' && directory[n] != ' ') {
      work[n] = directory[n];
      ++n;
    }
  }
  if (n > 0 && work[n - 1] != '\\' && work[n - 1] != ':') work[n++] = '\\';
  std::size_t name_len = 0;
  if (base_name) {
    while (name_len < 8 && base_name[name_len] != '\0') ++name_len;
    while (name_len > 0 && base_name[name_len - 1] == ' ') --name_len;
  }
  const char* ext = fil_type_extension(type_letter);
  const std::size_t ext_len = std::strlen(ext);
  // At most 79 characters may be used, leaving one for the terminator.
  if (n + name_len + ext_len > kFilPathSize - 1) {
    out_path[0] = '\0';
    return;
  }
  std::memcpy(work + n, base_name, name_len);
  n += name_len;
  // The extra byte copied is the terminator of the extension, which ends the path even when the
  // extension is empty.
  std::memcpy(work + n, ext, ext_len + 1);
  std::memcpy(out_path, work, n + ext_len + 1);
}

int fil_find_file(const char* pattern, int, FileEntry* entry) {
  FileEntry& record = file_names().find_record;
  // find_next resumes from what find_first left in the shared record, so the record must not be
  // altered between calls.
  const int rc = (pattern && *pattern) ? dos::find_first(pattern, 0, record) : dos::find_next(record);
  std::memcpy(entry->reserved, record.reserved, sizeof record.reserved);
  entry->attributes = record.attributes;
  entry->time = record.time;
  entry->date = record.date;
  entry->size = record.size;
  std::memcpy(entry->name, record.name, sizeof record.name);
  return rc;
}

std::FILE* fil_fopen(const char* dos_name, const char* mode) {
  if (!dos_name || !mode) return nullptr;
  return dos::open_file(dos_name, mode);
}

int fil_fclose(std::FILE* stream) { return stream ? dos::close_file(stream) : -1; }

std::size_t fil_fread(void* buffer, std::size_t size, std::size_t count, std::FILE* stream) {
  if (!stream || !buffer) return 0;
  return std::fread(buffer, size, count, stream);
}

int fil_fseek(std::FILE* stream, std::int32_t offset, int origin) {
  if (!stream) return -1;
  return std::fseek(stream, offset, origin) == 0 ? 0 : -1;
}

// A request for 0 bytes asks for 1, because malloc(0) may return null and look like a failure.
void* fil_malloc(std::uint32_t bytes) { return std::malloc(bytes ? bytes : 1); }

void fil_free(void* block) { std::free(block); }

// A size of 0 could make realloc free the block, so it is shrunk to 1 byte instead.
void* fil_realloc(void* block, std::uint32_t bytes) { return std::realloc(block, bytes ? bytes : 1); }
