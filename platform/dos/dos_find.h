// DOS directory search: find first / find next with 8.3 wildcards and attributes, filling the
// 43-byte find record the desk reads.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dos {

inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrVolume = 0x08;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;

// DOS error codes of the file services.
inline constexpr int kErrFileNotFound = 2;
inline constexpr int kErrPathNotFound = 3;
inline constexpr int kErrAccessDenied = 5;
inline constexpr int kErrNotSameDevice = 17;
inline constexpr int kErrNoMoreFiles = 18;

static_assert(std::endian::native == std::endian::little, "find records are little-endian");

#pragma pack(push, 1)
struct FileEntry {
  std::uint8_t reserved[21];  // search state for the next step
  std::uint8_t attributes;
  std::uint16_t time;  // DOS packed time of the last change
  std::uint16_t date;  // DOS packed date of the last change
  std::int32_t size;
  char name[13];  // "NAME.EXT", NUL-terminated
};
#pragma pack(pop)
static_assert(sizeof(FileEntry) == 43);
static_assert(offsetof(FileEntry, attributes) == 21);
static_assert(offsetof(FileEntry, time) == 22);
static_assert(offsetof(FileEntry, date) == 24);
static_assert(offsetof(FileEntry, size) == 26);
static_assert(offsetof(FileEntry, name) == 30);

// Starts a search: `pattern` is a DOS path whose last component may hold '*' and '?'.
// Normal files are always found; hidden, system and directory entries only when their bit is in
// `attributes`. Returns 0 with the first match in `entry`, kErrPathNotFound when the directory
// does not exist, kErrFileNotFound when nothing matches. A search for the volume label alone
// finds nothing: host directories carry no label.
int find_first(std::string_view pattern, std::uint8_t attributes, FileEntry& entry);
// Continues the search whose state is in `entry`. 0 with the next match, else kErrNoMoreFiles
// (also for a record that holds no search of ours).
int find_next(FileEntry& entry);

// DOS matching of one name against one pattern component: both are taken as 8-character name
// and 3-character extension fields, '*' fills the rest of its field with '?', and '?' matches
// any character or the blank after a shorter name. Case does not matter.
bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace dos
