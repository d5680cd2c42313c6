// The insides of a keyed-file handle, for the engine, its checker and tools that read the
// current leaf directly (the street index reads the record at the cursor in place).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "records/kf.h"
#include "records/kf_cache.h"

// The open system file and the current header page, shared by a handle and every duplicate made
// from it. One file descriptor serves them all, so growing the file through the parent can never
// leave a duplicate reading through a stale descriptor; the last one to let go closes it.
struct KfSharedFile {
  int fd = -1;
  int refs = 0;
  bool writable = false;
  bool sync = true;  // flush pages to the disk before and after each header write
  dev_t device = 0;  // which file this is, so that a second writer can be refused
  ino_t inode = 0;
  std::unique_ptr<std::uint8_t[]> header;  // the current header page
  KfPageCache cache;  // pages as they are on disk, for every handle on the file
  // Offsets of the root list's entries in the header page, for a binary search; found again
  // after the list changed.
  std::vector<std::int16_t> root_entries;
  bool root_entries_valid = false;
  // Freed pages the header's stack has no room for. They are kept here while the file is open
  // (with the stack's sign rule: negative until the change that freed them is committed) and
  // move onto the stack when it has room again, so a file that shrank a long way reuses its
  // pages instead of growing. `spare_committed` is the list as of the last header written,
  // which a discard goes back to.
  std::vector<std::int16_t> spare;
  std::vector<std::int16_t> spare_committed;
  // Pages taken by the change in progress; some are not linked into the tree yet.
  std::vector<std::int16_t> taken;
  // Pages that no walk of the tree reaches (left over from an earlier open whose spare list
  // did not fit the stack at close) are looked for once per open, when the file would grow.
  bool unreached_collected = false;
  // What kf_change_stamp gives: the file's serial (unique among the files opened in this run)
  // and a count of the changes made through any of its handles.
  std::uint64_t serial = 0;
  std::uint64_t changes = 0;
};

struct KeyedFile {
  KeyedFile* owner = nullptr;   // null in handles from kf_open; the parent in a duplicate
  std::uint8_t* header_buffer = nullptr;
  std::uint8_t* index_buffer = nullptr;
  std::uint8_t* leaf_buffer = nullptr;
  std::uint8_t* work_buffer = nullptr;
  KfSharedFile* file = nullptr;
  std::int16_t version = 1;
  std::int16_t page_size = 0;
  std::int16_t growth = 0;
  std::int16_t spare = -1;
  std::int16_t first_header_slot = 1;
  std::int16_t mode = 0;         // 0 read-only, 1 normal, 3 held
  std::int16_t error_state = 0;  // 0 or 102..108
  std::int16_t header_slot = 0;  // 1 or 2
  std::int16_t index_page = -1;
  std::int16_t leaf_page = -1;
  std::int16_t root_cursor = 2;
  std::int16_t index_cursor = -1;
  std::int16_t leaf_cursor = -1;
  std::int16_t header_dirty = 0;
  std::int16_t index_dirty = 0;
  std::int16_t leaf_dirty = 0;
  // Held updates nest: only the outermost release commits. A discard inside a nested hold drops
  // everything since the outermost hold and dooms the rest of it, so the outer release fails.
  int hold_depth = 0;
  bool hold_doomed = false;
  char path[50] = {};
  std::unique_ptr<std::uint8_t[]> pages;  // index, leaf and work buffers of this handle
  // The index and leaf buffers show a page of the file's cache in place (its pinned slot) until
  // the handle changes them; then they are the handle's own copies. -1: own.
  std::uint8_t* index_own = nullptr;
  std::uint8_t* leaf_own = nullptr;
  int index_slot = -1;
  int leaf_slot = -1;
  // Offsets of the entries of an own index buffer, for a binary search; found again after the
  // buffer changed. A shown page's offsets are the cache's.
  std::vector<std::int16_t> index_entries;
  bool index_entries_valid = false;
};
