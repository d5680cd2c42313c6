/*
 * Stores shortest-path rows between network nodes in a travel matrix file and reads them back, or
 * computes them on demand when the handle is in memory. A build runs in a fixed order:
 * mtx_create_file reserves the file and writes the tables, mtx_write_row appends rows in node
 * order, and mtx_write_header fills in the counts last. Opening checks the counts, the exact size
 * and the tables before a handle is returned. Both kinds of handle deliver a row in the same
 * layout, so mtx_get_row hides the difference. In-memory handles also keep landmarks and recent
 * rows for reuse.
 */
#include "network/mtx_file.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "network/net_bytes.h"

const char* mtx_status_text(int status) {
  switch (status) {
    case 0: return "ok";
    case kMtxNoNode: return "The network has no node";
    case kMtxTooManyBarriers: return "The network has more than 1000 barrier links; a travel matrix cannot hold them";
    case kMtxNoNeighborhood: return "No location names a node of the network";
    case kMtxReadError: return "Error reading the travel matrix file";
    case kMtxWriteError: return "Error writing the file";
    case kMtxFileError: return "The travel matrix file cannot be created or opened";
    case kMtxUserBreak: return "Stopped by the user";
    default: return "error";
  }
}

// The handle owns its stream, so dropping a handle on a failed open also closes the file.
MatrixHandle::~MatrixHandle() {
  if (file) std::fclose(file);
}

// Bisects the IDs, which are 8 bytes each without a terminator and must ascend in memcmp order.
// The result is the node index, or -1 when the ID is absent; id8 must have 8 readable bytes.
int MatrixHandle::find(const char* id8) const {
  std::size_t lo = 0, hi = static_cast<std::size_t>(nodes);
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    int c = std::memcmp(ids.data() + 8 * mid, id8, 8);
    if (c == 0) return static_cast<int>(mid);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return -1;
}

// In memory a node is its own row. With a file the table decides, and -1 marks a node that has no
// row.
int mtx_node_row(const MatrixHandle& h, int node) {
  if (node < 0 || node >= h.nodes) return -1;
  if (h.in_memory) return node;
  return h.row_map[static_cast<std::size_t>(node)];
}

std::int64_t mtx_file_size(int nodes, int rows, int pairs) {
  std::int64_t n = nodes, r = rows, p = pairs;
  // Per node: 8 bytes of ID, 8 of coordinates and 2 of row number; 4 per barrier pair; per row, 6
  // for each column and 2 for each node. With 3 nodes, 2 rows and 1 pair: 6 + 54 + 4 + 2 * 18 =
  // 100.
  return 6 + 18 * n + 4 * p + r * (6 * r + 2 * n);
}

std::int64_t mtx_rows_offset(const MatrixHandle& h) {
  return 6 + 18 * std::int64_t{h.nodes} + 4 * std::int64_t{h.pairs};
}

// Lays out one row as distances, times and costs for the nodes that have a row, then predecessors
// for all nodes. The labels must hold a value for each node.
void mtx_format_row(const MatrixHandle& h, const MtxLabels& labels, std::vector<std::uint16_t>& out) {
  const std::size_t n = static_cast<std::size_t>(h.nodes);
  // In memory every node is its own column.
  const std::size_t r = h.in_memory ? n : static_cast<std::size_t>(h.rows);
  out.resize(3 * r + n);
  std::uint16_t* dist = out.data();
  std::uint16_t* time = dist + r;
  std::uint16_t* cost = time + r;
  std::size_t j = 0;
  const bool all = h.in_memory || h.row_map.empty();
  for (std::size_t i = 0; i < n && j < r; ++i) {
    // Nodes without a row get no column either, so j falls behind i and counts only the columns
    // filled.
    if (!all && h.row_map[i] < 0) continue;
    dist[j] = labels.distance[i];
    // Rounds to the nearest ten, so 14 gives 1 and 15 gives 2. The sum is formed in 32 bits
    // because adding 5 could wrap a 16-bit value near 65535.
    time[j] = static_cast<std::uint16_t>((std::uint32_t{labels.time[i]} + 5) / 10);
    cost[j] = labels.cost[i];
    ++j;
  }
  std::memcpy(cost + r, labels.pred.data(), 2 * n);
}

namespace {

// An empty block counts as success without touching the stream; a partial write counts as failure.
bool write_all(std::FILE* f, const void* p, std::size_t n) {
  return n == 0 || std::fwrite(p, 1, n, f) == n;
}
bool read_all(std::FILE* f, void* p, std::size_t n) {
  return n == 0 || std::fread(p, 1, n, f) == n;
}
bool seek_to(std::FILE* f, std::int64_t off) {
  return off >= 0 && fseeko(f, static_cast<off_t>(off), SEEK_SET) == 0;
}

}  // namespace

// Starts the file and leaves the stream just after the tables, where the first row belongs. Unless
// kind is 'F', rows and row_map must be set beforehand; coords needs one entry per node, or the
// later tables would shift.
int mtx_create_file(MatrixHandle& h, char kind, const std::string& host_path,
                    const std::string& slm_host_path) {
  // The street file of the other program is derived from the network too.
  if (!slm_host_path.empty()) std::remove(slm_host_path.c_str());
  // Kind 'F' gives each node a row, so the row table is simply 0, 1, 2 and so on.
  if (kind == 'F') {
    h.rows = h.nodes;
    h.row_map.resize(static_cast<std::size_t>(h.nodes));
    for (std::int16_t i = 0; i < h.nodes; ++i) h.row_map[static_cast<std::size_t>(i)] = i;
  }
  h.pairs = static_cast<std::int16_t>(h.barriers.size());
  // A handle may be used for a second build; its earlier stream is closed first, and the open mode
  // then empties an existing file.
  if (h.file) std::fclose(h.file);
  h.file = std::fopen(host_path.c_str(), "w+b");
  if (!h.file) return kMtxFileError;
  h.in_memory = false;
  h.id_bytes = 8 * h.nodes;
  h.part_bytes = 2 * h.rows;
  h.row_bytes = 2 * h.nodes + 6 * h.rows;
  std::FILE* f = h.file;
  // Reserve the whole file first so a full disk shows before hours of rows are computed.
  std::int64_t size = mtx_file_size(h.nodes, h.rows, h.pairs);
  const std::uint8_t zero[6] = {};
  // Writing the last byte extends the file to its full length: for a size of 100 the byte goes to
  // offset 99. The stream then returns to the start for the tables.
  if (!seek_to(f, size - 1) || !write_all(f, zero, 1) || !seek_to(f, 0)) return kMtxWriteError;
  std::vector<std::uint8_t> buf(8 * static_cast<std::size_t>(h.nodes));
  // The counts stay zero until mtx_write_header runs. A build that stops early therefore leaves a
  // file with 0 nodes, which mtx_open_stream refuses.
  bool ok = write_all(f, zero, 6) && write_all(f, h.ids.data(), buf.size());
  for (std::size_t i = 0; ok && i < h.coords.size(); ++i) {
    std::uint8_t c[8];
    net_put32(c, h.coords[i].lon);
    net_put32(c + 4, h.coords[i].lat);
    ok = write_all(f, c, 8);
  }
  // An empty row_map means that each node is its own row, and the table is written out that way.
  std::vector<std::uint8_t> map(2 * static_cast<std::size_t>(h.nodes));
  for (std::size_t i = 0; i < static_cast<std::size_t>(h.nodes); ++i)
    net_put16(map.data() + 2 * i, h.row_map.empty() ? static_cast<std::int32_t>(i) : h.row_map[i]);
  ok = ok && write_all(f, map.data(), map.size());
  for (std::size_t i = 0; ok && i < h.barriers.size(); ++i) {
    std::uint8_t p[4];
    net_put16(p, h.barriers[i].lo);
    net_put16(p + 2, h.barriers[i].hi);
    ok = write_all(f, p, 4);
  }
  return ok ? 0 : kMtxWriteError;
}

// Writes at the current stream position without seeking, so rows must come in ascending row order
// with nothing moving the stream in between.
int mtx_write_row(MatrixHandle& h, const MtxLabels& labels, std::vector<std::uint16_t>& out) {
  mtx_format_row(h, labels, out);
  const std::size_t bytes = static_cast<std::size_t>(h.row_bytes);
  return h.file && write_all(h.file, out.data(), bytes) ? 0 : kMtxWriteError;
}

int mtx_write_header(MatrixHandle& h) {
  std::uint8_t head[6];
  net_put16(head, h.nodes);
  net_put16(head + 2, h.rows);
  net_put16(head + 4, h.pairs);
  // The flush brings out errors of rows still held in the stream buffer. Afterwards the stream
  // stands behind the header, so no row may be appended after this call.
  if (!h.file || !seek_to(h.file, 0) || !write_all(h.file, head, 6) || std::fflush(h.file) != 0)
    return kMtxWriteError;
  return 0;
}

// Takes over the stream at once: any later return of nullptr destroys the handle and closes f, so
// the caller must not close it again.
std::unique_ptr<MatrixHandle> mtx_open_stream(std::FILE* f) {
  if (!f) return nullptr;
  auto h = std::make_unique<MatrixHandle>();
  h->file = f;
  // Rows are read one at a time with one seek and one read; a buffer would only hold stale
  // copies of a file that a new build may rewrite.
  std::setvbuf(f, nullptr, _IONBF, 0);
  if (fseeko(f, 0, SEEK_END) != 0) return nullptr;
  const std::int64_t size = ftello(f);
  std::uint8_t head[6];
  if (size < 6 || !seek_to(f, 0) || !read_all(f, head, 6)) return nullptr;
  const int n = net_get16(head), r = net_get16(head + 2), p = net_get16(head + 4);
  if (n < 1 || n > kMtxFileMaxNodes || r < 1 || r > n || p < 0) return nullptr;
  // The size must match exactly, which rejects truncated files and lets the offsets computed from
  // the counts be used without a further length check.
  if (size != mtx_file_size(n, r, p)) return nullptr;
  h->nodes = static_cast<std::int16_t>(n);
  h->rows = static_cast<std::int16_t>(r);
  h->pairs = static_cast<std::int16_t>(p);
  h->id_bytes = 8 * n;
  h->part_bytes = 2 * r;
  h->row_bytes = 2 * n + 6 * r;
  const std::size_t un = static_cast<std::size_t>(n);
  // All tables are read in one block: IDs at 0, coordinates at 8n, row numbers at 16n and pairs at
  // 18n. For 3 nodes these are 0, 24, 48 and 54.
  std::vector<std::uint8_t> tables(18 * un + 4 * static_cast<std::size_t>(p));
  if (!read_all(f, tables.data(), tables.size())) return nullptr;
  h->ids.assign(tables.begin(), tables.begin() + 8 * un);
  // Lookups are binary searches, so the IDs must be strictly ascending.
  for (std::size_t i = 1; i < un; ++i)
    if (std::memcmp(h->ids.data() + 8 * (i - 1), h->ids.data() + 8 * i, 8) >= 0) return nullptr;
  h->coords.resize(un);
  for (std::size_t i = 0; i < un; ++i)
    h->coords[i] = {net_get32(tables.data() + 8 * un + 8 * i),
                    net_get32(tables.data() + 8 * un + 8 * i + 4)};
  // Rows are written in node order, so the row numbers run 0, 1, ... R-1 up the table.
  h->row_map.resize(un);
  int next = 0;
  for (std::size_t i = 0; i < un; ++i) {
    std::int16_t v = net_get16(tables.data() + 16 * un + 2 * i);
    // With 3 nodes and 2 rows the table 0, -1, 1 passes, while 1, -1, 0 fails at its first entry.
    if (v != -1 && v != next) return nullptr;
    if (v != -1) ++next;
    h->row_map[i] = v;
  }
  if (next != r) return nullptr;
  h->barriers.resize(static_cast<std::size_t>(p));
  for (std::size_t i = 0; i < static_cast<std::size_t>(p); ++i) {
    MtxPair pr{net_get16(tables.data() + 18 * un + 4 * i),
               net_get16(tables.data() + 18 * un + 4 * i + 2)};
    // A pair must name two different nodes with the lower first, and the upper limit keeps both
    // usable as indexes.
    if (pr.lo < 0 || pr.lo >= pr.hi || pr.hi >= n) return nullptr;
    h->barriers[i] = pr;
  }
  return h;
}

std::unique_ptr<MatrixHandle> mtx_open_host(const std::string& host_path) {
  return mtx_open_stream(std::fopen(host_path.c_str(), "rb"));
}

// Reads one part of a row, or the whole row for a letter other than d, t, c and p. A node without
// a row or a short buffer returns -1 and leaves status alone; status is set only for a failed read
// or a bad predecessor.
int mtx_read_row_part(const MatrixHandle& h, int node, void* buffer, std::size_t capacity,
                      char part, int* status) {
  const int row = mtx_node_row(h, node);
  if (h.in_memory || !h.file || row < 0) return -1;
  const std::int64_t r2 = 2 * std::int64_t{h.rows};
  // With 3 nodes, 2 rows and 1 pair the rows start at 64 and take 18 bytes each. Row 1 then has
  // distances at 82, times at 86, costs at 90 and predecessors at 94.
  std::int64_t off = mtx_rows_offset(h) + row * std::int64_t{h.row_bytes};
  std::size_t len = static_cast<std::size_t>(r2);
  switch (part) {
    case 'd': break;
    case 't': off += r2; break;
    case 'c': off += 2 * r2; break;
    case 'p':
      off += 3 * r2;
      len = 2 * static_cast<std::size_t>(h.nodes);
      break;
    default: len = static_cast<std::size_t>(h.row_bytes); break;
  }
  if (capacity < len) return -1;
  // A failed seek would otherwise leave the previous row in the buffer as if just read.
  if (!seek_to(h.file, off) || !read_all(h.file, buffer, len)) {
    if (status) *status = kMtxReadError;
    return -1;
  }
  // Predecessors are node indexes, so a damaged one could lead outside the tables; only -1 and
  // existing nodes pass. In a whole row they follow the three column blocks.
  if (part == 'p' || (part != 'd' && part != 't' && part != 'c')) {
    const auto* pred = static_cast<const std::uint8_t*>(buffer) + (part == 'p' ? 0 : 3 * r2);
    for (std::size_t i = 0; i < static_cast<std::size_t>(h.nodes); ++i) {
      std::int16_t v = net_get16(pred + 2 * i);
      if (v < -1 || v >= h.nodes) {
        if (status) *status = kMtxReadError;
        return -1;
      }
    }
  }
  return 0;
}

// A file row is read as stored, so criterion matters only in memory, where the row is computed
// anew on each call. There row_bytes must match the 4 words per node that mtx_format_row produces.
int mtx_get_row(const MatrixHandle& h, int node, char criterion, void* buffer,
                std::size_t capacity, int* status) {
  if (!h.in_memory) return mtx_read_row_part(h, node, buffer, capacity, 'r', status);
  if (node < 0 || node >= h.nodes || capacity < static_cast<std::size_t>(h.row_bytes)) return -1;
  MtxLabels labels;
  mtx_shortest_paths(h.graph, node, criterion, labels);
  std::vector<std::uint16_t> words;
  mtx_format_row(h, labels, words);
  std::memcpy(buffer, words.data(), static_cast<std::size_t>(h.row_bytes));
  return 0;
}

// Keeps one set of landmarks in the handle and rebuilds it when it does not fit the graph and
// criterion. The pointer belongs to the handle and ends with the next rebuild.
const MtxLandmarks* mtx_leg_landmarks(const MatrixHandle& h, char criterion) {
  if (!h.in_memory || h.graph.nodes <= 0) return nullptr;
  const char c = mtx_criterion(criterion);
  if (!h.landmarks || !h.landmarks->fits(h.graph, c))
    h.landmarks = std::make_unique<MtxLandmarks>(mtx_build_landmarks(h.graph, c));
  return h.landmarks.get();
}

namespace {

// Comparing node and arc counts makes rows from a graph of another size miss.
MtxKeptRow* kept_row_of(const MatrixHandle& h, int source, char c) {
  for (MtxKeptRow& r : h.kept_rows)
    if (r.source == source && r.criterion == c && r.nodes == h.graph.nodes && r.arcs == h.graph.arcs.size()) return &r;
  return nullptr;
}

}  // namespace

// Only looks up and never searches; nullptr also covers file handles and sources out of range. A
// hit renews the row's clock, which protects it from early replacement.
const MtxLabels* mtx_kept_row(const MatrixHandle& h, int source, char criterion) {
  if (!h.in_memory || source < 0 || source >= h.graph.nodes) return nullptr;
  MtxKeptRow* r = kept_row_of(h, source, mtx_criterion(criterion));
  if (r == nullptr) return nullptr;
  r->used = ++h.kept_clock;
  return &r->labels;
}

const MtxLabels* mtx_source_row(const MatrixHandle& h, MtxSearch& search, int source, char criterion) {
  if (const MtxLabels* kept = mtx_kept_row(h, source, criterion)) return kept;
  if (!h.in_memory || source < 0 || source >= h.graph.nodes) return nullptr;
  // The slot with the smallest clock is the one unused for longest: among 5, 2 and 9 the slot with
  // 2 is replaced. Pointers returned earlier for that slot then see the new row.
  MtxKeptRow* r = std::min_element(std::begin(h.kept_rows), std::end(h.kept_rows),
                                   [](const MtxKeptRow& a, const MtxKeptRow& b) { return a.used < b.used; });
  r->source = -1;  // not a valid row until the search is done
  r->criterion = mtx_criterion(criterion);
  search.run(h.graph, source, r->criterion, r->labels);
  // The source is set only after the search, together with the counts that kept_row_of compares,
  // so a search that ends by an exception leaves a slot that matches no valid source.
  r->source = source;
  r->nodes = h.graph.nodes;
  r->arcs = h.graph.arcs.size();
  r->used = ++h.kept_clock;
  return &r->labels;
}

// Replaces the last three characters whatever they are, so the path needs a three-letter
// extension: "A.DAT" becomes "A.mtx". A shorter string comes back unchanged.
std::string mtx_path_for(std::string_view env_path) {
  std::string p(env_path);
  if (p.size() >= 3) p.replace(p.size() - 3, 3, "mtx");
  return p;
}
