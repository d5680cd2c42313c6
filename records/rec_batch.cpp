/*
 * Groups changes to a keyed file under one hold that is released or dropped as a whole; callers
 * run begin before each change and done_one after it.
 */
#include "records/rec_batch.h"

bool RecHeldBatch::begin() {
  if (open_) return true;
  if (f_ == nullptr || kf_update(f_, 'h') != 0) return false;
  open_ = true;
  pending_ = 0;
  return true;
}

bool RecHeldBatch::done_one() {
  ++pending_;
  return pending_ < size_ || commit();
}

bool RecHeldBatch::commit() {
  if (!open_) return true;
  // Cleared before the release, so after a failure discard does nothing.
  open_ = false;
  const int n = pending_;
  pending_ = 0;
  if (kf_update(f_, 'r') != 0) return false;
  committed_ += n;
  return true;
}

void RecHeldBatch::discard() {
  if (!open_) return;
  open_ = false;
  pending_ = 0;
  kf_update(f_, 'd');
}
