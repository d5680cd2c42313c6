/*
 * Copies pages into fixed-size slots, with slot_of_ and page_of_ as inverse maps that store,
 * detach and eviction change together. Until reset gives a page size and a slot limit, lookups
 * miss and store keeps nothing. A load goes through find or store, then mark once the contents are
 * checked, then pin, whose slot number serves bytes and entries until unpin. A slot without a page
 * is either still pinned or waiting in free_.
 */
#include "records/kf_cache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kSlotsPerChunk = 64;
constexpr int kMaxPages = 0x8000;  // page numbers are positive 16-bit

// An unset or empty variable gives 64 MiB. Text that is no number parses as 0, and a zero budget
// leaves no slots, so store then keeps nothing.
std::size_t budget_bytes() {
  const char* v = std::getenv("KVDESK_KF_CACHE_KB");
  long kb = v && *v ? std::strtol(v, nullptr, 10) : 64 * 1024;
  if (kb < 0) kb = 0;
  if (kb > 4L * 1024 * 1024) kb = 4L * 1024 * 1024;
  return static_cast<std::size_t>(kb) << 10;
}

inline int word(const std::uint8_t* b, int off) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8)));
}

}  // namespace

// With 512-byte pages the default budget would allow 131072 slots; the cap makes that 32768, one
// per possible page number. Pins and buffers go too, so no slot number or page pointer may be used
// across a reset.
void KfPageCache::reset(int page_size) {
  page_size_ = page_size;
  max_slots_ = page_size > 0 ? budget_bytes() / static_cast<std::size_t>(page_size) : 0;
  if (max_slots_ > static_cast<std::size_t>(kMaxPages)) max_slots_ = kMaxPages;
  slot_of_.clear();
  page_of_.clear();
  used_.clear();
  checks_.clear();
  pins_.clear();
  entries_.clear();
  entries_found_.clear();
  free_.clear();
  chunks_.clear();
  hand_ = 0;
}

// Growing chunks_ moves only the owning pointers, never the page bytes, so addresses handed out
// earlier stay good while new slots are added.
std::uint8_t* KfPageCache::slot_bytes(std::size_t slot) const {
  return chunks_[slot / kSlotsPerChunk].get() +
         (slot % kSlotsPerChunk) * static_cast<std::size_t>(page_size_);
}

// The result is not pinned: a later store may overwrite or evict it, so a caller that keeps it
// longer needs pin.
const std::uint8_t* KfPageCache::find(int page) {
  if (page < 0 || static_cast<std::size_t>(page) >= slot_of_.size()) return nullptr;
  const std::int32_t slot = slot_of_[static_cast<std::size_t>(page)];
  if (slot < 0) return nullptr;
  used_[static_cast<std::size_t>(slot)] = 1;
  return slot_bytes(static_cast<std::size_t>(slot));
}

// A slot to fill: a free one, a new one while the budget allows, else the clock's choice among
// the slots no handle shows. -1 when every slot is shown.
std::int32_t KfPageCache::free_slot() {
  if (!free_.empty()) {
    const std::int32_t slot = free_.back();
    free_.pop_back();
    return slot;
  }
  if (page_of_.size() < max_slots_) {
    if (page_of_.size() % kSlotsPerChunk == 0) {
      chunks_.push_back(std::make_unique<std::uint8_t[]>(kSlotsPerChunk * static_cast<std::size_t>(page_size_)));
    }
    page_of_.push_back(-1);
    used_.push_back(0);
    checks_.push_back(0);
    pins_.push_back(0);
    entries_.emplace_back();
    entries_found_.push_back(0);
    return static_cast<std::int32_t>(page_of_.size() - 1);
  }
  const std::size_t n = page_of_.size();
  // Two rounds are enough: the first may only clear used marks, the second then meets an unpinned
  // slot with its mark cleared, unless all are pinned.
  for (std::size_t steps = 0; n > 0 && steps < 2 * n; ++steps) {
    const std::size_t s = hand_;
    hand_ = (hand_ + 1) % n;
    if (pins_[s] != 0) continue;
    if (used_[s] != 0 && page_of_[s] >= 0) {
      used_[s] = 0;
      continue;
    }
    if (page_of_[s] >= 0) slot_of_[static_cast<std::size_t>(page_of_[s])] = -1;
    page_of_[s] = -1;
    return static_cast<std::int32_t>(s);
  }
  return -1;
}

// The page no longer has its slot: a shown slot lives on until it is let go, another is free.
void KfPageCache::detach(std::size_t page) {
  const std::int32_t slot = slot_of_[page];
  if (slot < 0) return;
  slot_of_[page] = -1;
  const auto s = static_cast<std::size_t>(slot);
  page_of_[s] = -1;
  used_[s] = 0;
  if (pins_[s] == 0) free_.push_back(slot);
}

void KfPageCache::store(int page, const std::uint8_t* bytes) {
  if (page < 0 || page >= kMaxPages || max_slots_ == 0) return;
  const auto p = static_cast<std::size_t>(page);
  if (p >= slot_of_.size()) slot_of_.resize(p + 1, -1);
  std::int32_t slot = slot_of_[p];
  if (slot >= 0 && pins_[static_cast<std::size_t>(slot)] != 0) {
    detach(p);
    slot = -1;
  }
  if (slot < 0) {
    slot = free_slot();
    // With all slots pinned the page stays uncached. A pinned older copy was already detached
    // above, so find misses instead of returning old bytes.
    if (slot < 0) return;
    page_of_[static_cast<std::size_t>(slot)] = page;
    slot_of_[p] = slot;
  }
  const auto s = static_cast<std::size_t>(slot);
  std::memcpy(slot_bytes(s), bytes, static_cast<std::size_t>(page_size_));
  used_[s] = 1;
  // Eviction leaves the old page's checks and offsets in the slot, so they must be cleared here
  // with the new bytes.
  checks_[s] = kNoCheck;
  entries_found_[s] = 0;
}

void KfPageCache::forget(int page) {
  if (page < 0 || static_cast<std::size_t>(page) >= slot_of_.size()) return;
  detach(static_cast<std::size_t>(page));
}

int KfPageCache::pin(int page) {
  if (page < 0 || static_cast<std::size_t>(page) >= slot_of_.size()) return -1;
  const std::int32_t slot = slot_of_[static_cast<std::size_t>(page)];
  if (slot < 0) return -1;
  const auto s = static_cast<std::size_t>(slot);
  ++pins_[s];
  used_[s] = 1;
  return slot;
}

// Ignores the -1 of a failed pin. The last unpin frees the slot only if its page was detached
// meanwhile; otherwise the page stays cached.
void KfPageCache::unpin(int slot) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= pins_.size()) return;
  const auto s = static_cast<std::size_t>(slot);
  if (pins_[s] > 0 && --pins_[s] == 0 && page_of_[s] < 0) free_.push_back(slot);
}

// An entry is a child word, a length byte and the key, padded to even: a 4-byte key takes 7 bytes,
// so the next entry starts 8 further on. The reference points into entries_, which can move when
// store adds a slot, so fetch it again after a store.
const std::vector<std::int16_t>& KfPageCache::entries(int slot) {
  const auto s = static_cast<std::size_t>(slot);
  if (!entries_found_[s]) {
    const std::uint8_t* b = slot_bytes(s);
    std::vector<std::int16_t>& at = entries_[s];
    at.clear();
    // The page passed its check as an index page before it is shown, so the walk ends.
    for (int o = 2; word(b, o) != 0; o += (3 + b[o + 2] + 1) & ~1) at.push_back(static_cast<std::int16_t>(o));
    entries_found_[s] = 1;
  }
  return entries_[s];
}

bool KfPageCache::passed(int page, Checked check) const {
  if (page < 0 || static_cast<std::size_t>(page) >= slot_of_.size()) return false;
  const std::int32_t slot = slot_of_[static_cast<std::size_t>(page)];
  return slot >= 0 && (checks_[static_cast<std::size_t>(slot)] & check) != 0;
}

void KfPageCache::mark(int page, Checked check) {
  if (page < 0 || static_cast<std::size_t>(page) >= slot_of_.size()) return;
  const std::int32_t slot = slot_of_[static_cast<std::size_t>(page)];
  if (slot >= 0) checks_[static_cast<std::size_t>(slot)] |= check;
}

void KfPageCache::forget_checks() { std::fill(checks_.begin(), checks_.end(), std::uint8_t{0}); }
