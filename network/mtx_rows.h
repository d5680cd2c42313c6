// Running the search for every source of a matrix on all cores, handing the rows over in
// ascending source order so that the file is the same whatever the number of threads.
#pragma once

#include <cstdint>
#include <functional>

#include "network/mtx_file.h"
#include "network/mtx_graph.h"

struct MtxRowJob {
  const MtxGraph* graph = nullptr;
  const MatrixHandle* layout = nullptr;  // nodes and row map of the sources
  char criterion = 'T';
  int threads = 1;  // 0: one per core
  // Gets the search result of each source in ascending node order; a non-zero result stops
  // the run.
  std::function<int(int node, const MtxLabels& labels)> sink;
  // Polled after each row handed over; true stops the run with 900.
  std::function<bool()> cancelled;
};

// 0, the sink's first non-zero result, or 900 after a cancel.
int mtx_compute_rows(const MtxRowJob& job);
