// The travel matrix: the ".MTX" file of shortest-path rows built beforehand, or the street
// network held in memory from which a row is computed when it is asked for. Both are used
// through one MatrixHandle.
//
// File layout (little-endian, int16 unless stated; N nodes, R rows, P barrier pairs):
//   0            N, R, P
//   6            N node IDs of 8 characters, ascending
//   6 + 8N       N coordinates: longitude, latitude (int32 each)
//   6 + 16N      row map: row number of each node, -1 for none
//   6 + 18N      P barrier pairs (lower index, higher index)
//   6 + 18N + 4P R rows of 6R + 2N bytes: R distances, R times (minutes), R costs, N predecessors
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "network/mtx_graph.h"

inline constexpr int kMtxFileMaxNodes = 16000;

// Statuses (numbered messages) of the matrix code.
inline constexpr int kMtxNoNode = 190;          // the network has no node
inline constexpr int kMtxTooManyBarriers = 1962; // more barrier pairs than a matrix holds
inline constexpr int kMtxNoNeighborhood = 513;  // condensed: no location names a node
inline constexpr int kMtxReadError = 571;
inline constexpr int kMtxWriteError = 572;
inline constexpr int kMtxFileError = 701;
inline constexpr int kMtxUserBreak = 900;

// A short text for the statuses above, for tools and messages without the definition library.
const char* mtx_status_text(int status);

struct MtxCoord {
  std::int32_t lon;
  std::int32_t lat;
};
struct MtxPair {
  std::int16_t lo;
  std::int16_t hi;
};

// Whole rows of the in-memory network kept for the legs that start at their source: a
// dispatcher's routes all start at a few domiciles, and every recalculation asks for legs from
// there to each stop. The graph's size is kept to tell rows of another graph.
inline constexpr std::size_t kMtxKeptRows = 4;
struct MtxKeptRow {
  std::int32_t source = -1;
  char criterion = 'T';
  std::int32_t nodes = 0;
  std::size_t arcs = 0;
  std::uint64_t used = 0;  // when last asked for, to drop the row asked for least recently
  MtxLabels labels;
};

struct MatrixHandle {
  std::FILE* file = nullptr;  // file variant
  std::int16_t nodes = 0;
  std::int16_t rows = 0;      // R in the file variant, 1 in memory
  std::int16_t pairs = 0;
  std::int32_t id_bytes = 0;
  std::int32_t part_bytes = 0;  // 2R (file), 2N (memory)
  std::int32_t row_bytes = 0;   // 2N + 6R (file), 8N (memory)
  std::vector<char> ids;        // 8 characters per node
  std::vector<MtxCoord> coords;
  std::vector<std::int16_t> row_map;  // file variant only
  std::vector<MtxPair> barriers;
  bool in_memory = false;
  MtxGraph graph;  // in-memory variant
  // The landmarks legs over the graph are led by, made on first use (mtx_leg_landmarks).
  mutable std::unique_ptr<MtxLandmarks> landmarks;
  // Rows kept by mtx_source_row; they go with the handle (a changed network releases it).
  mutable MtxKeptRow kept_rows[kMtxKeptRows];
  mutable std::uint64_t kept_clock = 0;

  ~MatrixHandle();
  MatrixHandle() = default;
  MatrixHandle(const MatrixHandle&) = delete;
  MatrixHandle& operator=(const MatrixHandle&) = delete;

  // Index of a node ID (8 characters, blank-padded) in the ID table, -1 when absent.
  int find(const char* id8) const;
  const char* id(int index) const { return ids.data() + 8 * static_cast<std::size_t>(index); }
};

// The landmarks for searches by `criterion` over the handle's in-memory network, made when first
// asked for and again when the criterion changes; null for a matrix file. Not for use from
// several threads at once.
const MtxLandmarks* mtx_leg_landmarks(const MatrixHandle& h, char criterion);

// The whole row from `source` by `criterion` over the handle's in-memory network: a kept row, or
// one searched with `search` and kept in place of the row asked for least recently. Null for a
// matrix file or a source outside the network. Not for use from several threads at once.
const MtxLabels* mtx_source_row(const MatrixHandle& h, MtxSearch& search, int source, char criterion);
// The kept row of `source` by `criterion`, without searching: null when none is kept.
const MtxLabels* mtx_kept_row(const MatrixHandle& h, int source, char criterion);

// Row number of a node: the index itself in memory, the row map entry (-1 none) in a file.
int mtx_node_row(const MatrixHandle& h, int node);

// Offset of the first row in the file.
std::int64_t mtx_rows_offset(const MatrixHandle& h);
std::int64_t mtx_file_size(int nodes, int rows, int pairs);

// Lays one search result out as a row of the handle's file: R distances, R times rounded to
// minutes, R costs, N predecessors (3R + N words).
void mtx_format_row(const MatrixHandle& h, const MtxLabels& labels, std::vector<std::uint16_t>& out);

// Writing. The handle has its node table, row map and barrier pairs; for kind 'F' the rows
// become the nodes. Deletes the ".SLM" file derived from the network (when a path is given),
// creates (truncating) the matrix file, reserves its full size and writes a zero header and the
// tables; the file stays open in the handle. Rows are then appended in node order by
// mtx_write_row and the real header goes last. 0, 701 or 572.
int mtx_create_file(MatrixHandle& h, char kind, const std::string& host_path,
                    const std::string& slm_host_path);
// Lays out the search result of the next source as a row and appends it. 0 or 572.
int mtx_write_row(MatrixHandle& h, const MtxLabels& labels, std::vector<std::uint16_t>& out);
// Writes the header (N, R, P) of a file whose rows are all written. 0 or 572.
int mtx_write_header(MatrixHandle& h);

// Reading. The open checks every size against the file and the tables against each other; a
// file that does not add up is refused (null).
std::unique_ptr<MatrixHandle> mtx_open_stream(std::FILE* f);  // takes the stream over
std::unique_ptr<MatrixHandle> mtx_open_host(const std::string& host_path);

// Reads one part of a node's row: 'd', 't', 'c' (2R bytes), 'p' (2N bytes) or anything else
// for the whole row. 0, or -1 when the node has no row, the buffer is too small, the seek or
// the read fails or the row does not hold valid predecessors (then *status is 571).
int mtx_read_row_part(const MatrixHandle& h, int node, void* buffer, std::size_t capacity,
                      char part, int* status);

// The row of a node into a buffer of the handle's row_bytes: the file row, or in memory the
// search over the network by `criterion` with N entries per part. 0, or -1 (status 571).
int mtx_get_row(const MatrixHandle& h, int node, char criterion, void* buffer,
                std::size_t capacity, int* status);

// Path of the matrix file beside an environment: the last three characters become "mtx".
std::string mtx_path_for(std::string_view env_path);
