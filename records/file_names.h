// File names by directory, base name and type letter, the one directory search of the program,
// and the file and memory services handed to the map library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/dos/dos_find.h"

using FileEntry = dos::FileEntry;

// The longest path fil_make_path writes, terminator included.
inline constexpr int kFilPathSize = 80;

// The extension of a type letter ("" for a letter without one): 'e' ".env", 'o' ".ord",
// 'r' ".rou", 'm' ".mtx", 's' ".slm", 'k' ".kvl", 'l' ".log", 't' ".tmp", 'd' ".dom",
// '0' ".erp", '1' ".orp", '2' ".rrp", '3' ".srp", 'a' ".ann".
const char* fil_type_extension(char type_letter);

// Builds directory + '\' (unless the directory is empty or ends in '\' or ':') + the base name
// without trailing blanks (at most 8 characters) + the extension of the type letter, into
// `out_path` of kFilPathSize characters. The directory ends at its first blank. A path that
// would not fit is not cut short into another file's name: `out_path` is then empty.
void fil_make_path(const char* directory, const char* base_name, char type_letter, char* out_path);

// A non-empty pattern starts a new search for normal files; an empty (or null) pattern continues
// the last one. 0 when an entry was found, else the DOS error code. Either way `entry` receives
// the program's one search record. The middle argument is not used.
int fil_find_file(const char* pattern, int ignored, FileEntry* entry);

// ---- Services of the map library ----------------------------------------------------------
std::FILE* fil_fopen(const char* dos_name, const char* mode);
int fil_fclose(std::FILE* stream);
std::size_t fil_fread(void* buffer, std::size_t size, std::size_t count, std::FILE* stream);
int fil_fseek(std::FILE* stream, std::int32_t offset, int origin);  // 0, or -1 on failure
void* fil_malloc(std::uint32_t bytes);
void fil_free(void* block);
void* fil_realloc(void* block, std::uint32_t bytes);
