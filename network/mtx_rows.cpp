/*
 * Runs the matrix search for each source node and passes the results to the job's sink on the
 * calling thread, in source order. With one thread it is a plain loop. Otherwise workers draw
 * source numbers from a shared counter and fill a ring of buffers, while the caller empties the
 * ring in order; one mutex guards the ready flags, the handed count and the stop flag.
 */
#include "network/mtx_rows.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// An empty row map makes every node a source; otherwise a negative entry leaves the node out.
std::vector<int> sources_of(const MatrixHandle& h) {
  std::vector<int> s;
  for (int i = 0; i < h.nodes; ++i)
    if (h.row_map.empty() || h.row_map[static_cast<std::size_t>(i)] >= 0) s.push_back(i);
  return s;
}

}  // namespace

int mtx_compute_rows(const MtxRowJob& job) {
  const MatrixHandle& h = *job.layout;
  const std::vector<int> sources = sources_of(h);
  int threads = job.threads > 0 ? job.threads : static_cast<int>(std::thread::hardware_concurrency());
  // Three sources on 16 cores give 3 threads. The lower bound covers a reported core count of 0,
  // and the inner max keeps the range valid when there are no sources.
  threads = std::clamp(threads, 1, std::max(1, static_cast<int>(sources.size())));

  if (threads == 1) {
    MtxSearch search;
    MtxLabels labels;
    for (int s : sources) {
      search.run(*job.graph, s, job.criterion, labels);
      if (int rc = job.sink(s, labels)) return rc;
      if (job.cancelled && job.cancelled()) return kMtxUserBreak;
    }
    return 0;
  }

  // A ring of label buffers: workers fill slot k % ring for source k, the caller's thread takes
  // them in order. A worker waits while its slot still holds a result not yet handed over.
  const std::size_t ring = static_cast<std::size_t>(threads) * 4;
  struct Slot {
    MtxLabels labels;
    bool ready = false;
  };
  std::vector<Slot> slots(ring);
  std::mutex mu;
  std::condition_variable filled, freed;
  std::size_t handed = 0;  // rows handed over so far
  std::atomic<std::size_t> next{0};
  bool stop = false;

  auto worker = [&] {
    MtxSearch search;
    for (;;) {
      std::size_t k = next.fetch_add(1);
      if (k >= sources.size()) return;
      {
        std::unique_lock lock(mu);
        // With 4 threads the ring has 16 slots, so source 16 shares slot 0 with source 0 and waits
        // until handed reaches 1.
        freed.wait(lock, [&] { return stop || k < handed + ring; });
        if (stop) return;
      }
      Slot& slot = slots[k % ring];
      // Runs unlocked: until ready is set, this slot belongs to this worker alone.
      search.run(*job.graph, sources[k], job.criterion, slot.labels);
      {
        std::lock_guard lock(mu);
        slot.ready = true;
      }
      filled.notify_all();
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(worker);

  int rc = 0;
  for (std::size_t k = 0; k < sources.size() && rc == 0; ++k) {
    Slot& slot = slots[k % ring];
    {
      std::unique_lock lock(mu);
      filled.wait(lock, [&] { return slot.ready; });
    }
    // Also unlocked, since the slot cannot be refilled before handed goes up. The buffer is reused
    // afterwards, so the sink must not keep a reference to the labels.
    rc = job.sink(sources[k], slot.labels);
    if (rc == 0 && job.cancelled && job.cancelled()) rc = kMtxUserBreak;
    {
      std::lock_guard lock(mu);
      slot.ready = false;
      ++handed;
      // Waiting workers leave at once; one in the middle of a search finishes it first, and the
      // join waits for that.
      if (rc != 0) stop = true;
    }
    freed.notify_all();
  }
  for (auto& t : pool) t.join();
  return rc;
}
