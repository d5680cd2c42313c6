// Keyed files: the paged B-tree file under every data file of the desk, with one cursor per
// handle, copy-on-write commits and two alternating header copies.
//
// Paths are DOS paths (see platform/dos). Results follow the file engine's conventions:
// lengths and 0 for success, -1 (or the documented negative code) for failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct KeyedFile;  // defined in records/kf_internal.h

inline constexpr int kKfMaxKey = 32;
inline constexpr int kKfMaxRecord = 32000;

// Mode of kf_open.
inline constexpr int kKfReadOnly = 0;
inline constexpr int kKfNormal = 1;

// Why the last kf_open failed: kf_open_failure() after a null handle.
inline constexpr int kKfOpenForWriting = -30;  // mode 1, and the file is open for writing already

std::int16_t kf_create(std::string_view path, int page_size, int growth);
// Mode 0 opens the system file read-only, so files on read-only media work; writes and erases
// are then refused and a hold changes nothing. One file has at most one writer in the program:
// mode 1 on a file that a handle has open in mode 1 is refused (kKfOpenForWriting), and so is
// kf_create over it.
KeyedFile* kf_open(std::string_view path, int mode);
// The same on a host path, bypassing the DOS drive table and its path limit (developer tools).
std::int16_t kf_create_host(const char* host_path, int page_size, int growth);
KeyedFile* kf_open_host(const char* host_path, int mode);
std::int16_t kf_close(KeyedFile* f);

// Cursor positioning and reading. `capacity` is the size of `buffer`: a record that does not
// fit is not copied and the call fails with -1.
std::int16_t kf_seek(KeyedFile* f, const void* key, int match_len, int key_len);
std::int16_t kf_copy_current(KeyedFile* f, void* buffer, std::size_t capacity);
std::int16_t kf_read(KeyedFile* f, void* buffer, std::size_t capacity, int match_len, int key_len);
std::int16_t kf_next(KeyedFile* f, void* buffer, std::size_t capacity, int match_len);
std::int16_t kf_previous(KeyedFile* f, void* buffer, std::size_t capacity, int match_len);
std::int16_t kf_next_raw(KeyedFile* f);
std::int16_t kf_prev_raw(KeyedFile* f);

// Changes.
std::int16_t kf_write(KeyedFile* f, const void* record, int key_len, int record_len);
std::int16_t kf_erase(KeyedFile* f, const void* key, int key_len);
// 'h' hold, 'r' release, 'd' discard. Holds nest: only the outermost release commits, and a
// discard drops everything since the outermost hold (a discard inside a nested hold also makes
// the rest of the hold refuse changes and its outermost release fail). In mode 0 every letter
// changes nothing and returns 0.
std::int16_t kf_update(KeyedFile* f, char letter);
// Writes what is dirty and a new header; while updates are held it writes nothing (the release
// does), so a held change is never committed in part.
std::int16_t kf_flush_header(KeyedFile* f);

// A second, read-only cursor on the same open file.
KeyedFile* kf_duplicate(KeyedFile* f);
std::int16_t kf_free_duplicate(KeyedFile* dup);

// What tells a cache over a file's records that they may have changed: it differs after every
// write, erase or discard made through any handle of the open file, and between files.
struct KfChangeStamp {
  std::uint64_t serial = 0;
  std::uint64_t changes = 0;
  bool operator==(const KfChangeStamp&) const = default;
};
KfChangeStamp kf_change_stamp(const KeyedFile* f);

// State queries for callers and tools.
int kf_error_state(const KeyedFile* f);  // 0 or 102..108
// 0 after a kf_open that succeeded; after one that failed kKfOpenForWriting or -1 (any other
// reason).
int kf_open_failure();
int kf_mode(const KeyedFile* f);         // 0, 1 or 3
int kf_page_size(const KeyedFile* f);
