// The street network as a graph in memory and the one-to-all shortest-path search over it.
//
// The desk kept one linked list of links per node and a queue kept as a sorted linked list.
// Here the links of all nodes sit in one flat array (each node's links in the order the desk's
// lists had them: the reverse of the slot order), and the queue is a bucket queue that pops
// nodes in exactly the order of the sorted list: smallest label first and, among equal
// labels, the node queued (or moved) last. That order decides between paths of equal labels,
// so rows come out identical to the desk's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

// Most nodes a matrix holds: node indices are 16-bit and the file header allows 16000.
inline constexpr int kMtxMaxNodes = 15998;
// Most barrier pairs a matrix holds.
inline constexpr int kMtxMaxBarrierPairs = 1000;

inline constexpr std::uint16_t kMtxUnreached = 0xFFFF;
inline constexpr std::uint16_t kMtxLabelCap = 0xFFFE;

// One link as the search reads it: eight bytes, so a node's links share cache lines.
struct MtxArc {
  std::uint16_t to;        // node index (a matrix has at most 16000 nodes)
  std::uint16_t time;      // tenths of a minute
  std::uint16_t distance;  // tenths of the distance unit
  std::uint16_t cost;      // whole currency units
};
static_assert(sizeof(MtxArc) == 8);

struct MtxGraph {
  std::int32_t nodes = 0;
  std::vector<std::uint32_t> first;  // nodes + 1 offsets into arcs
  std::vector<MtxArc> arcs;          // node i's arcs: [first[i], first[i+1]) in relaxation order
  std::vector<char> types;           // the link type of each arc

  // Bytes the graph holds, for reports of the in-memory matrix.
  std::size_t memory_bytes() const {
    return first.capacity() * sizeof(std::uint32_t) + arcs.capacity() * sizeof(MtxArc) +
           types.capacity();
  }
};

// Collects arcs node by node in slot order and lays them out for the search.
class MtxGraphBuilder {
 public:
  explicit MtxGraphBuilder(std::int32_t nodes);
  // Adds a link of node `from`; links of one node are added in slot order.
  void add(std::int32_t from, const MtxArc& arc, char type = ' ');
  MtxGraph finish();

 private:
  std::int32_t nodes_;
  std::vector<std::int32_t> from_;
  std::vector<MtxArc> arcs_;
  std::vector<char> types_;
};

// Labels of one search: N entries each. Distance, time and cost are 0xFFFF for an unreached
// node; the predecessor is -1 for an unreached node and the source itself for the source.
struct MtxLabels {
  std::vector<std::uint16_t> distance, time, cost;
  std::vector<std::int16_t> pred;
};

// The labels of one node of a search.
struct MtxNodeLabels {
  std::uint16_t distance = kMtxUnreached, time = kMtxUnreached, cost = kMtxUnreached;
};

// Lower bounds for searches toward one target: the exact labels of one criterion from and to a
// few landmark nodes, and every node's incoming links. Built once per network and criterion; the
// difference of two landmark labels never exceeds the label between two nodes. Labels are held
// in 16 bits, those above kMtxLandmarkCap as the cap: the difference of two labels held so still
// never exceeds the label between the nodes, nor falls along a link by more than the link's.
inline constexpr std::uint32_t kMtxFar = 0xFFFFFFFF;  // a node a search from a landmark does not reach
inline constexpr std::uint16_t kMtxLandmarkFar = 0xFFFF;  // kMtxFar as the landmark table holds it
inline constexpr std::uint16_t kMtxLandmarkCap = 0xFFFE;
// Most landmarks a table holds: a node's labels fill half a cache line and are read at once.
inline constexpr int kMtxLandmarkSlots = 8;

// Storage starting on a cache line, so that no node's landmark labels straddle two.
template <class T>
struct MtxLineAllocator {
  using value_type = T;
  static constexpr std::align_val_t kLine{64};
  MtxLineAllocator() = default;
  template <class U>
  MtxLineAllocator(const MtxLineAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kLine)); }
  void deallocate(T* p, std::size_t) { ::operator delete(p, kLine); }
  template <class U>
  bool operator==(const MtxLineAllocator<U>&) const { return true; }
};

struct MtxLandmarks {
  char criterion = 'T';
  std::int32_t nodes = 0;
  std::size_t arcs = 0;  // the graph's arc count, to tell a graph it was not built for
  std::int32_t count = 0;
  // Per node, kMtxLandmarkSlots labels from each landmark to the node, then as many from the
  // node to each landmark; slots past `count` hold 0, which bounds nothing.
  std::vector<std::uint16_t, MtxLineAllocator<std::uint16_t>> bound;
  std::vector<std::uint32_t> in_first;  // nodes + 1 offsets into in_arcs
  std::vector<MtxArc> in_arcs;          // the links into each node; `to` holds the node they leave
  std::vector<std::uint32_t> in_index;  // the position of each of them in the graph's arcs

  bool fits(const MtxGraph& g, char c) const { return criterion == c && nodes == g.nodes && arcs == g.arcs.size(); }
};

// 'D' and 'C' stand for themselves; every other letter searches by time.
char mtx_criterion(char criterion);

// Landmarks spread over the network (each the node farthest from those chosen before), at most
// kMtxLandmarkSlots.
MtxLandmarks mtx_build_landmarks(const MtxGraph& g, char criterion, int count = kMtxLandmarkSlots);

// Workspace of the search, allocated once and reused for every source (one per thread). Between
// searches only the nodes the last one touched are set back.
class MtxSearch {
 public:
  MtxSearch();
  // Fills `out` with the labels of the shortest paths from `source` by criterion 'T' time,
  // 'D' distance or 'C' cost (any other letter is taken as time). Ties in the criterion are
  // broken by time ('D', 'C') or distance ('T'); with both equal the first path found stays.
  void run(const MtxGraph& g, std::int32_t source, char criterion, MtxLabels& out);
  // The labels run() gives `target`, ties included, from a search that stops once every queued
  // label up to the target's has been taken: later nodes carry larger labels and can change
  // the target no more. A leg needs only its target, not the whole row.
  MtxNodeLabels run_to(const MtxGraph& g, std::int32_t source, std::int32_t target, char criterion);
  // The same, led toward the target by landmark bounds (built for this graph and criterion;
  // null or another's: the plain search). Of the paths of equal labels it keeps the one the
  // whole row keeps; where the row's choice cannot be told (a link of no criterion label where
  // it matters, a label at the cap), the plain search answers.
  MtxNodeLabels run_to(const MtxGraph& g, const MtxLandmarks* landmarks, std::int32_t source, std::int32_t target,
                       char criterion);
  // The labels run() gives each of `count` targets, from one search that stops once all of
  // them are final. A target outside the graph gets unreached labels.
  void run_to_many(const MtxGraph& g, std::int32_t source, const std::int32_t* targets, std::size_t count,
                   char criterion, MtxNodeLabels* out);

  // How the led searches went: answered led, or handed to the plain search.
  struct Stats {
    std::uint64_t led = 0, plain = 0;
  };
  const Stats& stats() const { return stats_; }

 private:
  struct Entry {
    std::int32_t node;
    std::int32_t next;
  };
  // The bucket queue of one search, over the workspace's buckets and entries: per label value
  // the entries queued there, the last queued on top. Labels only grow along a path, so the
  // buckets are swept forward once; a search only adds entries, so the pool is sized ahead and
  // a push is two stores.
  class Queue {
   public:
    Queue(MtxSearch& s, std::size_t arcs, std::uint32_t start);
    std::int32_t push(std::int32_t v, std::uint32_t k) {
      if (used_ == cap_) grow();
      const auto idx = static_cast<std::int32_t>(used_++);
      pool_[idx] = {v, bucket_[k]};
      bucket_[k] = idx;
      if (k > top_) top_ = k;
      return idx;
    }
    // Moves on to the first bucket still holding an entry: false when none is left.
    bool next() {
      while (at_ <= top_ && bucket_[at_] < 0) ++at_;
      return at_ <= top_;
    }
    std::uint32_t at() const { return at_; }
    // Takes the top entry of the bucket reached.
    Entry take() {
      const std::int32_t e = bucket_[at_];
      bucket_[at_] = pool_[e].next;
      return {pool_[e].node, e};
    }
    // Empties the buckets left, for a search that ends before the queue does.
    void drop() {
      for (std::uint32_t k = at_; k <= top_; ++k) bucket_[k] = -1;
    }

   private:
    void grow();
    MtxSearch& s_;
    std::int32_t* bucket_;
    Entry* pool_;
    std::size_t used_ = 0, cap_;
    std::uint32_t at_, top_;
  };
  // All a relaxation touches of one node, side by side in one cache line.
  struct Node {
    std::uint16_t time, distance, cost;
    std::int16_t pred;
    std::int32_t entry;  // the node's live queue entry, -1 when not queued
  };
  // A node of the led search: unsaturated labels of the criterion and its tie-breaker, the
  // bound, and its queue entry (or whether it was taken). Sixteen bytes, four to a cache line.
  struct Lead {
    std::uint32_t key, tie, bound;
    std::int32_t entry;  // the live queue entry; -1 not queued, kLeadTaken taken and not queued since
  };
  static constexpr std::int32_t kLeadTaken = -2;
  // A node of the walk back from the target: the predecessor the whole row keeps there, the
  // link from it and the third label it gives. Apart from Lead, as few nodes are walked.
  struct Walk {
    std::uint32_t third;
    std::uint32_t first;  // the smallest criterion label of the links in whose labels add up
    std::int32_t pred;    // -1 for the source, and while no link in is known
    std::uint32_t arc;    // the link from pred, as a position in the graph's arcs
    std::uint8_t state;   // kOnStack, kDone bits
  };
  template <char C>
  void search(const MtxGraph& g, std::int32_t source, const std::int32_t* targets, std::size_t count);
  template <char C>
  bool lead(const MtxGraph& g, const MtxLandmarks& lm, std::int32_t source, std::int32_t target, MtxNodeLabels& out);
  void reset(std::size_t n);
  void reset_lead(std::size_t n);

  std::vector<std::int32_t> bucket_;  // top entry of each label value, -1 when empty
  std::vector<Entry> pool_;
  std::vector<Node> nodes_;
  std::vector<std::int32_t> touched_;  // nodes labelled since the last reset
  std::vector<Lead> lead_;
  std::vector<std::int32_t> lead_touched_;
  std::vector<Walk> walk_;
  std::vector<std::int32_t> walk_touched_;
  std::vector<std::pair<std::int32_t, std::uint32_t>> stack_;
  Stats stats_;
};

// The same search as a free function with its own workspace.
void mtx_shortest_paths(const MtxGraph& g, std::int32_t source, char criterion, MtxLabels& out);
