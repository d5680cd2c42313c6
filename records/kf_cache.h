// Pages of an open keyed file kept in memory, so that reads that go back to a page (every
// descent passes the same index pages, a scan walks leaf after leaf) cost no system call and no
// copy: a handle shows a cached page in place while it only reads it.
//
// The cache holds exactly what is on disk: a page enters it when it is read or written, and a
// write that fails takes it out. Copy-on-write commits never change a page the tree still
// reaches, so a cached page goes stale only through the engine's own writes, which replace it.
// A page a handle shows is pinned: the cache neither evicts nor overwrites it; new bytes for the
// same page go to another slot, and the pinned one lives on for the handle until it lets go (a
// duplicate keeps reading a page its parent has since freed and reused, as it always could).
// Each page also remembers which checks of its contents it passed and, for an index page, where
// its entries start, so neither is done again at every load. Pages are held up to a budget
// (KVDESK_KF_CACHE_KB, default 65536, per open file); beyond it the least recently touched page,
// roughly (a clock), makes room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class KfPageCache {
 public:
  // What a cached page was found to be; the engine checks a page as it loads it.
  enum Checked : std::uint8_t { kNoCheck = 0, kIndexPage = 1, kLeafPage = 2, kChainHead = 4 };

  void reset(int page_size);
  // The cached copy of `page` (null when it is not cached).
  const std::uint8_t* find(int page);
  // Keeps the bytes of `page` as they now are on disk; its checks start again.
  void store(int page, const std::uint8_t* bytes);
  void forget(int page);

  // Pins the cached copy of `page` for a handle to show: its slot, or -1 when it is not cached.
  int pin(int page);
  void unpin(int slot);
  const std::uint8_t* bytes(int slot) const { return slot_bytes(static_cast<std::size_t>(slot)); }
  // Offsets of the entries of the index page in a pinned slot, found once per cached copy.
  const std::vector<std::int16_t>& entries(int slot);

  // Checks passed by a cached page; marking an uncached page does nothing.
  bool passed(int page, Checked check) const;
  void mark(int page, Checked check);
  // The checks depend on the file's page count, which a discard can lower again.
  void forget_checks();

 private:
  std::uint8_t* slot_bytes(std::size_t slot) const;
  std::int32_t free_slot();
  void detach(std::size_t page);

  int page_size_ = 0;
  std::size_t max_slots_ = 0;
  std::vector<std::int32_t> slot_of_;  // by page: its slot, -1 when not cached
  std::vector<std::int32_t> page_of_;  // by slot: its page, -1 when free or let go while pinned
  std::vector<std::uint8_t> used_;     // by slot: touched since the clock last passed
  std::vector<std::uint8_t> checks_;   // by slot: Checked bits
  std::vector<std::uint16_t> pins_;    // by slot: handles showing it
  std::vector<std::vector<std::int16_t>> entries_;  // by slot: index entry offsets, when found
  std::vector<std::uint8_t> entries_found_;
  std::vector<std::int32_t> free_;     // slots neither cached nor pinned
  std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
  std::size_t hand_ = 0;
};
