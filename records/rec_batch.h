// Bulk changes (Set, Copy, Delete, route-class copy) commit in held batches: one header write
// per batch rather than one per record, and never more held changes than one header can carry
// (a single hold over thousands of records ran out of room and refused the rest).
#pragma once

#include "records/kf.h"

inline constexpr int kRecBatchSize = 64;

class RecHeldBatch {
 public:
  explicit RecHeldBatch(KeyedFile* f, int size = kRecBatchSize) : f_(f), size_(size > 0 ? size : 1) {}
  ~RecHeldBatch() { discard(); }
  RecHeldBatch(const RecHeldBatch&) = delete;
  RecHeldBatch& operator=(const RecHeldBatch&) = delete;

  // Before a change: opens a batch when none is open; false when the file refuses the hold.
  bool begin();
  // After a change that succeeded: commits when the batch is full; false when that failed.
  bool done_one();
  // Commits the open batch; false when the commit failed (its changes are then lost).
  bool commit();
  // Drops the open batch's changes.
  void discard();
  // Changes that reached the file, and changes of the open batch.
  int committed() const { return committed_; }
  int pending() const { return pending_; }

 private:
  KeyedFile* f_;
  int size_;
  bool open_ = false;
  int pending_ = 0;
  int committed_ = 0;
};
