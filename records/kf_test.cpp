// Behaviour of the keyed-file engine: file layout after create and the first write, header
// generations, cursor movement, splits, chains, held updates, duplicates and argument checks.
#include "records/kf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "records/kf_check.h"
#include "records/kf_internal.h"
#include "records/kf_io.h"
#include "records/kf_test_util.h"

namespace {

using kftest::Bytes;
using kftest::word;

std::string rec_of(const std::string& key, std::size_t len, char fill = '.') {
  std::string r = key;
  while (r.size() < len) r.push_back(static_cast<char>(fill + r.size() % 7));
  return r.substr(0, len);
}

// Sets the page cache's budget for the handles opened while it lives.
struct CacheBudget {
  explicit CacheBudget(const char* kb) { setenv("KVDESK_KF_CACHE_KB", kb, 1); }
  ~CacheBudget() { unsetenv("KVDESK_KF_CACHE_KB"); }
};

class Kf : public kftest::KfDir {
 protected:
  KeyedFile* make(int page = 1024, int growth = 10, const std::string& name = "T.KF") {
    file_ = path(name);
    EXPECT_EQ(kf_create_host(file_.c_str(), page, growth), 0);
    KeyedFile* f = kf_open_host(file_.c_str(), kKfNormal);
    EXPECT_NE(f, nullptr);
    return f;
  }
  static int put(KeyedFile* f, const std::string& r, int k) {
    return kf_write(f, r.data(), k, static_cast<int>(r.size()));
  }
  // Every record in key order, through kf_next.
  static std::vector<std::string> scan(KeyedFile* f) {
    std::vector<std::string> out;
    std::string buf(kKfMaxRecord, '\0');
    int n = kf_read(f, buf.data(), buf.size(), 0, 0);
    while (n > 0) {
      out.emplace_back(buf.data(), static_cast<std::size_t>(n));
      n = kf_next(f, buf.data(), buf.size(), 0);
    }
    EXPECT_EQ(n, 0);
    return out;
  }
  std::string file_;
};

TEST_F(Kf, NewFileHasFivePagesToTheByte) {
  const int P = 512;
  ASSERT_EQ(kf_create_host(path("N.KF").c_str(), P, 10), 0);
  Bytes b = kftest::slurp(path("N.KF"));
  ASSERT_EQ(b.size(), 5u * P);
  Bytes want(5 * P, 0);
  kftest::put_word(want, 0, 1);
  kftest::put_word(want, 2, P);
  kftest::put_word(want, 4, 10);
  for (int slot = 1; slot <= 2; ++slot) {
    std::size_t base = static_cast<std::size_t>(slot) * P;
    kftest::put_word(want, base, slot);
    kftest::put_word(want, base + 2, 3);  // child 3, empty key, pad, then the terminating word
    kftest::put_word(want, base + P - 4, 5);
    kftest::put_word(want, base + P - 2, slot);
  }
  kftest::put_word(want, 3 * P + 2, 4);
  EXPECT_EQ(b, want);
}

TEST_F(Kf, CreateRefusesBadSizes) {
  struct Case {
    int page, growth, want;
  } cases[] = {{511, 10, -10}, {8193, 10, -10}, {1024, 3, -10}, {1024, 65, -10},
               {512, 4, 0},    {8192, 64, 0},   {1536, 10, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(kf_create_host(path("C.KF").c_str(), c.page, c.growth), c.want)
        << c.page << " " << c.growth;
  }
  EXPECT_EQ(kf_create_host(path("no/such/dir/C.KF").c_str(), 1024, 10), -20);
}

TEST_F(Kf, OpenRefusesBadPageZero) {
  ASSERT_EQ(kf_create_host(path("G.KF").c_str(), 1024, 10), 0);
  const Bytes good = kftest::slurp(path("G.KF"));
  struct Case {
    std::size_t off;
    int value;
  } cases[] = {{0, 2}, {2, 511}, {2, 8193}, {4, 3}, {4, 65}, {6, 1}, {8, 1}};
  for (const auto& c : cases) {
    Bytes b = good;
    kftest::put_word(b, c.off, c.value);
    kftest::spit(path("B.KF"), b);
    EXPECT_EQ(kf_open_host(path("B.KF").c_str(), kKfNormal), nullptr) << c.off << "=" << c.value;
  }
  kftest::spit(path("S.KF"), Bytes(good.begin(), good.begin() + 9));
  EXPECT_EQ(kf_open_host(path("S.KF").c_str(), kKfReadOnly), nullptr);
  KeyedFile* f = kf_open_host(path("G.KF").c_str(), 2);
  EXPECT_EQ(f, nullptr);
}

TEST_F(Kf, HeaderSlotChoice) {
  ASSERT_EQ(kf_create_host(path("H.KF").c_str(), 512, 10), 0);
  const Bytes good = kftest::slurp(path("H.KF"));
  const int P = 512;
  // generations of slot 1 and 2 (0 = torn copy) and the slot that must be current (0 = refused)
  struct Case {
    int g1, g2, want;
  } cases[] = {{1, 3, 1}, {2, 1, 1}, {3, 2, 1}, {1, 2, 2}, {2, 3, 2}, {3, 1, 2},
               {2, 2, 0}, {0, 2, 2}, {1, 0, 1}, {0, 0, 0}};
  for (const auto& c : cases) {
    Bytes b = good;
    auto set = [&](int slot, int g) {
      std::size_t base = static_cast<std::size_t>(slot) * P;
      kftest::put_word(b, base, g == 0 ? 1 : g);
      kftest::put_word(b, base + P - 2, g == 0 ? 2 : g);  // torn: the two words differ
    };
    set(1, c.g1);
    set(2, c.g2);
    kftest::spit(path("X.KF"), b);
    KeyedFile* f = kf_open_host(path("X.KF").c_str(), kKfReadOnly);
    if (c.want == 0) {
      EXPECT_EQ(f, nullptr) << c.g1 << "," << c.g2;
    } else {
      ASSERT_NE(f, nullptr) << c.g1 << "," << c.g2;
      EXPECT_EQ(f->header_slot, c.want) << c.g1 << "," << c.g2;
      kf_close(f);
    }
  }
}

TEST_F(Kf, GenerationsAlternateSlots) {
  KeyedFile* f = make(512);
  EXPECT_EQ(f->header_slot, 2);
  struct Step {
    int slot, g1, g2;
  } steps[] = {{1, 3, 2}, {2, 3, 1}, {1, 2, 1}, {2, 2, 3}};
  int i = 0;
  for (const auto& s : steps) {
    ASSERT_EQ(put(f, rec_of("K" + std::to_string(i++), 20), 2), 0);
    Bytes b = kftest::slurp(file_);
    EXPECT_EQ(f->header_slot, s.slot);
    EXPECT_EQ(word(b, 512), s.g1);
    EXPECT_EQ(word(b, 1024 - 2), s.g1);
    EXPECT_EQ(word(b, 1024), s.g2);
    EXPECT_EQ(word(b, 1536 - 2), s.g2);
  }
  EXPECT_EQ(kf_close(f), 0);
}

TEST_F(Kf, FirstWriteGrowsTheFile) {
  const int P = 1024, G = 10;
  KeyedFile* f = make(P, G);
  ASSERT_EQ(put(f, rec_of("ABC", 40), 3), 0);
  Bytes b = kftest::slurp(file_);
  ASSERT_EQ(b.size(), static_cast<std::size_t>(5 + G) * P);
  const std::size_t h = P;  // slot 1 holds generation 3
  EXPECT_EQ(word(b, h), 3);
  EXPECT_EQ(word(b, h + P - 2), 3);
  EXPECT_EQ(word(b, h + P - 4), 5 + G);
  EXPECT_EQ(word(b, h + 2), 6);  // root entry -> index page 6
  EXPECT_EQ(word(b, 6 * P + 2), 5);  // index entry -> leaf page 5
  EXPECT_EQ(word(b, 5 * P + 2), 40);
  std::vector<int> want = {3, 4};
  for (int p = 7; p <= 5 + G - 1; ++p) want.push_back(p);
  int n = word(b, h + P - 6);
  std::vector<int> stack;
  for (int i = 0; i < n; ++i) stack.push_back(word(b, h + P - 6 - 2 * n + 2 * i));
  EXPECT_EQ(stack, want);
  // The grown pages not used yet read as zeros ending in the blank, and are written out, not
  // left as a hole: a durable commit that later fills one then has no block to allocate.
  for (int p = 7; p < 5 + G; ++p) {
    for (int i = 0; i < P; ++i) {
      const int want_byte = p == 5 + G - 1 && i == P - 1 ? 0x20 : 0;
      ASSERT_EQ(b[static_cast<std::size_t>(p) * P + i], want_byte) << "page " << p << " byte " << i;
    }
  }
  struct stat st;
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  EXPECT_GE(static_cast<std::int64_t>(st.st_blocks) * 512, static_cast<std::int64_t>(st.st_size));
  EXPECT_EQ(kf_close(f), 0);
}

TEST_F(Kf, LeafHoldsPMinus8AndChainTakesPMinus7) {
  const int P = 512;
  KeyedFile* f = make(P);
  std::string a = rec_of("A", P - 8), c = rec_of("C", P - 7);
  ASSERT_EQ(put(f, a, 1), 0);
  ASSERT_EQ(put(f, c, 1), 0);
  EXPECT_EQ(scan(f), (std::vector<std::string>{a, c}));
  // The chain: a head of P - 8 bytes whose next page holds the last byte.
  ASSERT_EQ(kf_seek(f, "C", 1, 1), P - 7);
  ASSERT_NE(f->leaf_buffer[0] | f->leaf_buffer[1], 0);
  Bytes b = kftest::slurp(file_);
  int next = f->leaf_buffer[0] | f->leaf_buffer[1] << 8;
  EXPECT_EQ(word(b, static_cast<std::size_t>(next) * P), 0);
  EXPECT_EQ(word(b, static_cast<std::size_t>(next) * P + 2), P - 7);
  EXPECT_EQ(b[static_cast<std::size_t>(next) * P + 6], static_cast<std::uint8_t>(c.back()));
  ASSERT_EQ(kf_seek(f, "A", 1, 1), P - 8);
  EXPECT_EQ(f->leaf_buffer[0] | f->leaf_buffer[1], 0);
  EXPECT_EQ(kf_close(f), 0);
}

TEST_F(Kf, KeyOrder) {
  KeyedFile* f = make(512);
  const std::vector<std::string> keys = {"ABC", "AB", "Ab", "z", "\xE9", "A", "ABD"};
  for (const auto& k : keys) ASSERT_EQ(put(f, k + "-data", static_cast<int>(k.size())), 0);
  std::vector<std::string> got;
  for (const auto& r : scan(f)) got.push_back(r.substr(0, r.find('-')));
  EXPECT_EQ(got, (std::vector<std::string>{"A", "AB", "ABC", "ABD", "Ab", "z", "\xE9"}));
  EXPECT_EQ(kf_close(f), 0);
}

TEST_F(Kf, EmptyFileFindsNothing) {
  KeyedFile* f = make();
  char buf[64] = {};
  EXPECT_EQ(kf_read(f, buf, sizeof buf, 0, 0), 0);
  EXPECT_EQ(kf_seek(f, "A", 0, 1), 0);
  EXPECT_EQ(kf_next_raw(f), -1);
  EXPECT_EQ(kf_erase(f, "A", 1), -1);
  EXPECT_EQ(kf_error_state(f), 0);
  EXPECT_EQ(kf_close(f), 0);
}

TEST_F(Kf, ReadMatchAndKeyLengths) {
  KeyedFile* f = make(512);
  ASSERT_EQ(put(f, "ABxxx", 2), 0);     // 2-byte key "AB": matches on 2 bytes only
  ASSERT_EQ(put(f, "ABCDEFGHI-one", 9), 0);
  ASSERT_EQ(put(f, "ABD000000-two", 9), 0);
  char buf[64];
  struct Case {
    const char* key;
    int n, k, want_len;
    const char* want;
  } cases[] = {
      {"ABCAAAAAA", 3, 9, 13, "ABCDEFGHI-one"},  // first at or after, first 3 bytes match
      {"ABCDEFGHJ", 3, 9, 0, nullptr},           // next is ABD...: first 3 bytes differ
      {"AB0000000", 2, 9, 13, "ABCDEFGHI-one"},  // "AB" (2-byte key) sorts before: skipped
      {"A", 1, 1, 5, "ABxxx"},
      {"", 0, 0, 5, "ABxxx"},
      {"ZZ", 0, 2, 0, nullptr},
  };
  for (const auto& c : cases) {
    std::fill(std::begin(buf), std::end(buf), 0);
    std::copy(c.key, c.key + std::strlen(c.key), buf);
    EXPECT_EQ(kf_read(f, buf, sizeof buf, c.n, c.k), c.want_len) << c.key;
    if (c.want) {
      EXPECT_EQ(std::string(buf, static_cast<std::size_t>(c.want_len)), c.want);
    }
  }
  // Argument errors fail without disabling the handle.
  EXPECT_EQ(kf_seek(f, "AB", -1, 2), -1);
  EXPECT_EQ(kf_seek(f, "AB", 3, 2), -1);
  EXPECT_EQ(kf_seek(f, buf, 0, 33), -1);
  EXPECT_EQ(kf_next(f, buf, sizeof buf, 33), -1);
  EXPECT_EQ(kf_error_state(f), 0);
  // A record longer than the buffer is refused, not copied.
  std::copy_n("ABC", 3, buf);
  EXPECT_EQ(kf_read(f, buf, 12, 1, 3), -1);
  EXPECT_EQ(kf_close(f), 0);
}

TEST_F(Kf, CursorEnds) {
  KeyedFile* f = make(512);
  for (const char* k : {"B", "A", "C"}) ASSERT_EQ(put(f, std::string(k) + "123", 1), 0);
  char buf[16] = "C";
  EXPECT_EQ(kf_read(f, buf, sizeof buf, 1, 1), 4);
  EXPECT_EQ(kf_next(f, buf, sizeof buf, 0), 0);
  EXPECT_EQ(kf_next(f, buf, sizeof buf, 0), -1);
  buf[0] = 'A';
  EXPECT_EQ(kf_read(f, buf, sizeof buf, 1, 1), 4);
  EXPECT_EQ(kf_previous(f, buf, sizeof buf, 0), 0);
  EXPECT_EQ(kf_prev_raw(f), -1);
  // The match length of next selects records sharing the previous record's prefix.
  buf[0] = 'A';
  EXPECT_EQ(kf_read(f, buf, sizeof buf, 1, 1), 4);
  EXPECT_EQ(kf_next(f, buf, sizeof buf, 1), 0);
  EXPECT_EQ(kf_close(f), 0);
}

TEST_F(Kf, ReplaceKeepsCount) {
  KeyedFile* f = make(512);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(put(f, rec_of("K" + std::to_string(100 + i), 60), 4), 0);
  for (int len : {60, 10, 300, 504, 505, 2000, 30}) {
    ASSERT_EQ(put(f, rec_of("K125", static_cast<std::size_t>(len), 'x'), 4), 0);
    auto all = scan(f);
    EXPECT_EQ(all.size(), 50u);
    char buf[2100] = "K125";
    EXPECT_EQ(kf_read(f, buf, sizeof buf, 4, 4), len);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(len)),
              rec_of("K125", static_cast<std::size_t>(len), 'x'));
  }
  EXPECT_EQ(kf_close(f), 0);
}

// Records per leaf along the file, by walking the leaves of the cursor.
std::vector<int> leaf_fill(KeyedFile* f) {
  std::vector<int> counts;
  int last_page = -1;
  char buf[600];
  for (int n = kf_read(f, buf, sizeof buf, 0, 0); n > 0; n = kf_next(f, buf, sizeof buf, 0)) {
    if (f->leaf_page != last_page) counts.push_back(0);
    last_page = f->leaf_page;
    ++counts.back();
  }
  return counts;
}

TEST_F(Kf, AscendingFillsLeavesAndInsertSplitsInHalves) {
  const int P = 512;  // a 96-byte record takes 100 bytes: five fit in a leaf
  KeyedFile* f = make(P);
  for (int i = 0; i < 23; ++i) ASSERT_EQ(put(f, rec_of("K" + std::to_string(100 + 2 * i), 96), 4), 0);
  EXPECT_EQ(leaf_fill(f), (std::vector<int>{5, 5, 5, 5, 3}));
  // An insert into a full leaf that is not the last splits it in halves.
  ASSERT_EQ(put(f, rec_of("K103", 96), 4), 0);
  EXPECT_EQ(leaf_fill(f), (std::vector<int>{3, 3, 5, 5, 5, 3}));
  EXPECT_EQ(kf_close(f), 0);
}

TEST_F(Kf, ChainsReadBackAndEraseFreesTheirPages) {
  const int P = 512;
  KeyedFile* f = make(P);
  ASSERT_EQ(put(f, rec_of("M", 100), 1), 0);
  std::string big = rec_of("L", kKfMaxRecord, 'q');
  ASSERT_EQ(put(f, big, 1), 0);
  std::string buf(kKfMaxRecord, '\0');
  buf[0] = 'L';
  EXPECT_EQ(kf_read(f, buf.data(), buf.size(), 1, 1), kKfMaxRecord);
  EXPECT_EQ(buf, big);
  EXPECT_EQ(kf_read(f, buf.data(), kKfMaxRecord - 1, 1, 1), -1);  // does not fit: refused
  EXPECT_EQ(kf_error_state(f), 0);
  ASSERT_EQ(kf_erase(f, "L", 1), 0);
  const int chain_pages = (kKfMaxRecord + P - 9) / (P - 8);
  // Every chain page is back on the free stack (the stack counts only what the growth left).
  int page_count = word(Bytes(f->header_buffer, f->header_buffer + P), P - 4);
  int free_after = word(Bytes(f->header_buffer, f->header_buffer + P), P - 6);
  EXPECT_GE(free_after, chain_pages);
  EXPECT_EQ(page_count - 3 - free_after, 2);  // every page but the index page and the leaf
  EXPECT_EQ(scan(f), (std::vector<std::string>{rec_of("M", 100)}));
  EXPECT_EQ(kf_close(f), 0);
}

TEST_F(Kf, ShrinkingFarLeavesPagesOutOfAFullStack) {
  const int P = 512;
  KeyedFile* f = make(P, 8);
  std::vector<std::string> keys;
  for (int i = 0; i < 600; ++i) keys.push_back("S" + std::to_string(100000 + i * 7919 % 600));
  for (const auto& k : keys) ASSERT_EQ(put(f, rec_of(k, 200), 7), 0);
  for (const auto& k : keys) ASSERT_EQ(kf_erase(f, k.data(), 7), 0) << k;
  EXPECT_EQ(kf_error_state(f), 0);
  EXPECT_TRUE(scan(f).empty());
  ASSERT_EQ(put(f, rec_of("again", 300), 5), 0);
  ASSERT_EQ(kf_close(f), 0);
  // The pages the stack cannot name are free pages the next open takes up, not a fault.
  KfCheckResult check = kf_check_file(file_);
  EXPECT_TRUE(check.ok()) << check.errors.at(0);
  EXPECT_TRUE(check.warnings.empty()) << check.warnings.at(0);
  EXPECT_GT(check.unlisted_free_pages, 0);
  EXPECT_EQ(check.free_pages + check.index_pages + check.leaves + check.chain_pages + 3, check.page_count);
  EXPECT_EQ(check.records, 1);
}

// Writing and erasing many long records: the pages the stack cannot name wait on the spare list
// while the file is open, and those an earlier open left over are found again when the file
// would grow, so the file does not grow cycle after cycle.
TEST_F(Kf, WriteEraseCyclesKeepTheFileSize) {
  const int P = 1536;
  KeyedFile* f = make(P);
  std::vector<std::string> keys;
  for (int i = 0; i < 301; ++i) keys.push_back("R" + std::to_string(1000 + i));
  auto write_all = [&](KeyedFile* h, char fill) {
    for (const auto& k : keys) ASSERT_EQ(put(h, rec_of(k, 12000, fill), 5), 0) << k;
  };
  auto erase_all = [&](KeyedFile* h) {
    for (const auto& k : keys) ASSERT_EQ(kf_erase(h, k.data(), 5), 0) << k;
  };
  // Three cycles on one handle.
  std::vector<int> sizes;
  for (int cycle = 0; cycle < 3; ++cycle) {
    write_all(f, static_cast<char>('a' + cycle));
    erase_all(f);
    ASSERT_EQ(kf_error_state(f), 0);
    sizes.push_back(word(Bytes(f->header_buffer, f->header_buffer + P), P - 4));
  }
  ASSERT_EQ(kf_close(f), 0);
  EXPECT_LE(sizes[2], sizes[0] + 10);
  // The file left so is healthy: its check warns of nothing.
  {
    const KfCheckResult after = kf_check_file(file_);
    ASSERT_TRUE(after.ok()) << after.errors.at(0);
    for (const auto& w : after.warnings) ADD_FAILURE() << w;
    EXPECT_EQ(after.records, 0);
  }
  // Three more, each on a new open: what the stack could not hold at the close before is
  // found again instead of growing the file.
  for (int cycle = 0; cycle < 3; ++cycle) {
    KeyedFile* g = kf_open_host(file_.c_str(), kKfNormal);
    ASSERT_NE(g, nullptr);
    write_all(g, static_cast<char>('k' + cycle));
    erase_all(g);
    ASSERT_EQ(kf_close(g), 0);
    KfCheckResult check = kf_check_file(file_);
    ASSERT_TRUE(check.ok()) << check.errors.at(0);
    EXPECT_LE(check.page_count, sizes[0] + 10) << "open " << cycle;
  }
  // Reopened and filled again, every page of the file is in use or free: none leaked.
  KeyedFile* g = kf_open_host(file_.c_str(), kKfNormal);
  ASSERT_NE(g, nullptr);
  write_all(g, 'z');
  ASSERT_EQ(kf_close(g), 0);
  KfCheckResult check = kf_check_file(file_);
  ASSERT_TRUE(check.ok()) << check.errors.at(0);
  for (const auto& w : check.warnings) EXPECT_EQ(w.find("leaked"), std::string::npos) << w;
  EXPECT_EQ(check.records, 301);
  EXPECT_LE(check.page_count, sizes[0] + 10);
}

// A page taken back from the spare list or found unreached is never one that the header on
// disk still reaches: each commit leaves every page of the committed state as it was, through
// holds that are released or discarded and over reopens.
TEST_F(Kf, ReusedPagesNeverOverwriteTheCommittedState) {
  const int P = 512;
  KeyedFile* f = make(P, 4, "S.KF");
  std::map<std::string, std::string> model;
  std::mt19937 rng(11);
  std::size_t most_spare = 0;
  for (int round = 0; round < 60; ++round) {
    if (round % 15 == 14) {
      ASSERT_EQ(kf_close(f), 0);
      f = kf_open_host(file_.c_str(), kKfNormal);
      ASSERT_NE(f, nullptr);
    }
    KfCheckResult before = kf_check_file(file_);
    ASSERT_TRUE(before.ok()) << before.errors.at(0);
    const Bytes old = kftest::slurp(file_);
    // Rounds alternate between growing a lot and shrinking a lot, so the stack overflows.
    const bool grow = (round / 3) % 2 == 0;
    const bool held = rng() % 3 == 0;
    std::map<std::string, std::string> next = model;
    if (held) {
      ASSERT_EQ(kf_update(f, 'h'), 0);
    }
    for (int i = 0; i < 40; ++i) {
      std::string key = "k" + std::to_string(rng() % 400);
      KfCheckResult last = before;
      Bytes last_bytes;
      if (!held) {
        last = kf_check_file(file_);
        last_bytes = kftest::slurp(file_);
      }
      if (grow) {
        std::string rec = rec_of(key, rng() % 2 ? 150 : 1400, static_cast<char>('a' + round % 20));
        ASSERT_EQ(put(f, rec, static_cast<int>(key.size())), 0);
        next[key] = rec;
      } else if (!next.empty()) {
        auto it = next.begin();
        std::advance(it, static_cast<long>(rng() % next.size()));
        ASSERT_EQ(kf_erase(f, it->first.data(), static_cast<int>(it->first.size())), 0);
        next.erase(it);
      }
      most_spare = std::max(most_spare, f->file->spare.size());
      if (!held) {
        // Every single commit keeps the state before it intact on disk.
        KfCheckResult now = kf_check_file(file_);
        ASSERT_TRUE(now.ok()) << now.errors.at(0);
        ASSERT_EQ(kftest::overwritten_page(last_bytes, kftest::slurp(file_), P, last.in_use, last.slot), -1)
            << "round " << round << " change " << i;
        model = next;
      }
    }
    if (held) {
      const bool keep = rng() % 2 == 0;
      ASSERT_EQ(kf_update(f, keep ? 'r' : 'd'), 0);
      if (keep) model = next;
      EXPECT_EQ(kftest::overwritten_page(old, kftest::slurp(file_), P, before.in_use, before.slot), -1)
          << "round " << round;
    }
    std::vector<std::string> want;
    for (const auto& [k, v] : model) want.push_back(v);
    ASSERT_EQ(scan(f), want) << "round " << round;
  }
  EXPECT_GT(most_spare, 20u);  // the stack overflowed
  EXPECT_EQ(kf_close(f), 0);
  KfCheckResult check = kf_check_file(file_);
  EXPECT_TRUE(check.ok());
}

// One file has one writer: a second handle for writing would commit over the first one's
// header and lose its writes.
TEST_F(Kf, ASecondWriterIsRefused) {
  KeyedFile* f = make(512);
  ASSERT_EQ(put(f, "AAAA", 2), 0);
  EXPECT_EQ(kf_open_host(file_.c_str(), kKfNormal), nullptr);
  EXPECT_EQ(kf_open_failure(), kKfOpenForWriting);
  // Another name of the same file is the same file.
  const std::string link = path("LINK.KF");
  ASSERT_EQ(::link(file_.c_str(), link.c_str()), 0);
  EXPECT_EQ(kf_open_host(link.c_str(), kKfNormal), nullptr);
  // Creating over it would truncate what the writer holds.
  EXPECT_EQ(kf_create_host(link.c_str(), 512, 10), -20);
  // Reading beside the writer is allowed.
  KeyedFile* r = kf_open_host(file_.c_str(), kKfReadOnly);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(kf_open_failure(), 0);
  EXPECT_EQ(scan(r), (std::vector<std::string>{"AAAA"}));
  EXPECT_EQ(kf_close(r), 0);
  ASSERT_EQ(put(f, "BBBB", 2), 0);
  ASSERT_EQ(kf_close(f), 0);
  // Once the writer is closed the file opens for writing again, with both records.
  KeyedFile* g = kf_open_host(link.c_str(), kKfNormal);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(scan(g), (std::vector<std::string>{"AAAA", "BBBB"}));
  // A duplicate is no second writer and leaves the file registered to its parent.
  KeyedFile* d = kf_duplicate(g);
  EXPECT_EQ(kf_free_duplicate(d), 0);
  EXPECT_EQ(kf_open_host(file_.c_str(), kKfNormal), nullptr);
  EXPECT_EQ(kf_close(g), 0);
  KeyedFile* h = kf_open_host(file_.c_str(), kKfNormal);
  EXPECT_NE(h, nullptr);
  EXPECT_EQ(kf_close(h), 0);
}

TEST_F(Kf, EraseMissingKeyKeepsHandleUsable) {
  KeyedFile* f = make(512);
  ASSERT_EQ(put(f, "AAA", 3), 0);
  EXPECT_EQ(kf_erase(f, "AAB", 3), -1);
  EXPECT_EQ(kf_erase(f, "AA", 2), -1);
  EXPECT_EQ(kf_error_state(f), 0);
  EXPECT_EQ(kf_erase(f, "AAA", 3), 0);
  EXPECT_TRUE(scan(f).empty());
  EXPECT_EQ(kf_close(f), 0);
}

TEST_F(Kf, BadArgumentsFailWithoutDisablingTheHandle) {
  KeyedFile* f = make(512);
  std::string key33(33, 'k');
  struct Case {
    int k, len;
  } cases[] = {{33, 40}, {0, 5}, {5, 4}, {1, 32001}};
  for (const auto& c : cases) EXPECT_EQ(kf_write(f, key33.data(), c.k, c.len), -1) << c.k;
  EXPECT_EQ(kf_erase(f, key33.data(), 33), -1);
  EXPECT_EQ(kf_update(f, 'x'), -1);
  EXPECT_EQ(kf_error_state(f), 0);
  EXPECT_EQ(put(f, rec_of(std::string(32, 'k'), 40), 32), 0);
  EXPECT_EQ(scan(f).size(), 1u);
  EXPECT_EQ(kf_close(f), 0);
}

TEST_F(Kf, HeldUpdates) {
  struct Case {
    const char* script;  // h hold, r release, d discard, digits write record N
    std::vector<int> kept;
    int last_result;
  } cases[] = {
      {"h12d", {}, 0},
      {"h12r", {1, 2}, 0},
      {"hh1r2r", {1, 2}, 0},   // inner release does not commit; the outer one commits both
      {"hh1r2d", {}, 0},       // discard drops everything since the outermost hold
      {"hh1d2r", {}, -1},      // an inner discard dooms the hold: the outer release fails
      {"1h2d", {1}, 0},
  };
  for (const auto& c : cases) {
    KeyedFile* f = make(512);
    int result = 0;
    std::vector<std::string> on_disk_at_hold;
    for (const char* step = c.script; *step; ++step) {
      if (*step == 'h' && f->mode == 1) {
        KeyedFile* g = kf_open_host(file_.c_str(), kKfReadOnly);
        on_disk_at_hold = scan(g);
        kf_close(g);
      }
      if (*step >= '0' && *step <= '9') {
        result = put(f, rec_of(std::string("R") + *step, 30), 2);
      } else {
        result = kf_update(f, *step);
      }
      if (f->mode == 3) {  // nothing reaches the disk while a hold is open
        KeyedFile* g = kf_open_host(file_.c_str(), kKfReadOnly);
        EXPECT_EQ(scan(g), on_disk_at_hold) << c.script;
        kf_close(g);
      }
    }
    EXPECT_EQ(result, c.last_result) << c.script;
    std::vector<std::string> want;
    for (int k : c.kept) want.push_back(rec_of("R" + std::to_string(k), 30));
    EXPECT_EQ(scan(f), want) << c.script;
    EXPECT_EQ(kf_close(f), 0);
    KeyedFile* g = kf_open_host(file_.c_str(), kKfReadOnly);
    EXPECT_EQ(scan(g), want) << c.script;
    kf_close(g);
  }
}

TEST_F(Kf, CloseWhileHeldCommitsNothing) {
  KeyedFile* f = make(512);
  ASSERT_EQ(put(f, "KEEP", 2), 0);
  ASSERT_EQ(kf_update(f, 'h'), 0);
  ASSERT_EQ(put(f, "LOSE", 2), 0);
  EXPECT_EQ(kf_close(f), 0);
  KeyedFile* g = kf_open_host(file_.c_str(), kKfReadOnly);
  EXPECT_EQ(scan(g), (std::vector<std::string>{"KEEP"}));
  kf_close(g);
}

TEST_F(Kf, FlushWhileHeldCommitsNothing) {
  KeyedFile* f = make(512);
  ASSERT_EQ(put(f, "KEEP", 2), 0);
  ASSERT_EQ(kf_update(f, 'h'), 0);
  ASSERT_EQ(put(f, "LOSE", 2), 0);
  EXPECT_EQ(kf_flush_header(f), 0);
  KeyedFile* g = kf_open_host(file_.c_str(), kKfReadOnly);
  EXPECT_EQ(scan(g), (std::vector<std::string>{"KEEP"}));
  kf_close(g);
  ASSERT_EQ(kf_update(f, 'd'), 0);
  EXPECT_EQ(scan(f), (std::vector<std::string>{"KEEP"}));
  EXPECT_EQ(kf_close(f), 0);
}

TEST_F(Kf, ReleaseCommitsOnce) {
  KeyedFile* f = make(512);
  ASSERT_EQ(kf_update(f, 'h'), 0);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(put(f, rec_of("Q" + std::to_string(i), 40), 2), 0);
  EXPECT_EQ(f->header_slot, 2);
  ASSERT_EQ(kf_update(f, 'r'), 0);
  EXPECT_EQ(f->header_slot, 1);
  Bytes b = kftest::slurp(file_);
  EXPECT_EQ(word(b, 512), 3);  // one new generation for the whole held change
  EXPECT_EQ(kf_close(f), 0);
}

TEST_F(Kf, ReadOnlyModeRefusesChanges) {
  KeyedFile* w = make(512);
  ASSERT_EQ(put(w, "ABCD", 2), 0);
  ASSERT_EQ(kf_close(w), 0);
  KeyedFile* f = kf_open_host(file_.c_str(), kKfReadOnly);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fcntl(f->file->fd, F_GETFL) & O_ACCMODE, O_RDONLY);
  EXPECT_EQ(kf_write(f, "EFGH", 2, 4), -1);
  EXPECT_EQ(kf_erase(f, "AB", 2), -1);
  // A hold on a read-only handle changes nothing and is no failure; writes stay refused.
  EXPECT_EQ(kf_update(f, 'h'), 0);
  EXPECT_EQ(kf_mode(f), 0);
  EXPECT_EQ(kf_write(f, "EFGH", 2, 4), -1);
  EXPECT_EQ(kf_update(f, 'r'), 0);
  EXPECT_EQ(kf_update(f, 'd'), 0);
  EXPECT_EQ(kf_mode(f), 0);
  EXPECT_EQ(scan(f), (std::vector<std::string>{"ABCD"}));
  EXPECT_EQ(kf_close(f), 0);
}

TEST_F(Kf, OnlyRegularFilesOpen) {
  const std::string fifo = path("PIPE.KF");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (int mode : {kKfReadOnly, kKfNormal}) {
    EXPECT_EQ(kf_open_host(fifo.c_str(), mode), nullptr);  // refused, not waiting for a writer
    EXPECT_EQ(kf_open_host(dir_.c_str(), mode), nullptr);
  }
  EXPECT_FALSE(kf_check_file(fifo).ok());
  EXPECT_EQ(kf_create_host(fifo.c_str(), 512, 4), -20);
  EXPECT_EQ(kf_create_host("/dev/null", 512, 4), -20);
}

TEST_F(Kf, PathLimitIsFortyNineCharacters) {
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  const std::string dirs = "ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/";  // 45 characters
  std::filesystem::create_directories(dirs);
  const std::string ok = dirs + "A.KF", bad = dirs + "AB.KF";
  ASSERT_EQ(ok.size(), 49u);
  ASSERT_EQ(bad.size(), 50u);
  EXPECT_EQ(kf_create(bad, 512, 10), -20);
  ASSERT_EQ(kf_create(ok, 512, 10), 0);
  ASSERT_EQ(kf_create_host(bad.c_str(), 512, 10), 0);
  KeyedFile* f = kf_open(ok, kKfNormal);
  EXPECT_NE(f, nullptr);
  kf_close(f);
  EXPECT_EQ(kf_open(bad, kKfNormal), nullptr);
  EXPECT_EQ(kf_open(" " + ok.substr(1), kKfNormal), nullptr);
  EXPECT_EQ(kf_open("", kKfNormal), nullptr);
  ASSERT_EQ(chdir("/"), 0);
}

TEST_F(Kf, DuplicateWalksWhileParentRewritesAndGrows) {
  KeyedFile* f = make(512, 4);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(put(f, rec_of("D" + std::to_string(100 + i), 90), 4), 0);
  KeyedFile* d = kf_duplicate(f);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(kf_mode(d), 0);
  EXPECT_EQ(d->file, f->file);
  char buf[600];
  int seen = 0;
  int pages_before = word(Bytes(f->header_buffer, f->header_buffer + 512), 512 - 4);
  for (int n = kf_read(d, buf, sizeof buf, 0, 0); n > 0; n = kf_next(d, buf, sizeof buf, 0)) {
    ++seen;
    std::string r(buf, static_cast<std::size_t>(n));
    r[10] = 'X';
    r.resize(200, 'y');  // longer: leaves split and the file grows behind the duplicate
    ASSERT_EQ(put(f, r, 4), 0);  // rewrite the record just read through the parent
  }
  EXPECT_EQ(seen, 40);
  EXPECT_GT(word(Bytes(f->header_buffer, f->header_buffer + 512), 512 - 4), pages_before);
  EXPECT_EQ(kf_write(d, "ZZZZ", 2, 4), -1);
  EXPECT_EQ(kf_free_duplicate(d), 0);
  auto all = scan(f);
  EXPECT_EQ(all.size(), 40u);
  for (const auto& r : all)
    if (r[0] == 'D') {
      EXPECT_EQ(r[10], 'X');
    }
  EXPECT_EQ(kf_close(f), 0);
}

TEST_F(Kf, DuplicateOutlivesParent) {
  KeyedFile* f = make(512);
  ASSERT_EQ(put(f, "ABC", 1), 0);
  KeyedFile* d = kf_duplicate(f);
  EXPECT_EQ(kf_close(f), 0);
  char buf[8];
  EXPECT_EQ(kf_read(d, buf, sizeof buf, 0, 0), 3);
  EXPECT_EQ(kf_free_duplicate(d), 0);
}

TEST_F(Kf, HeaderIsWrittenAfterItsPagesReachTheDisk) {
  setenv("KVDESK_FSYNC", "1", 1);
  KeyedFile* f = make(512);
  std::vector<kf_io::State::Event> trace;
  kf_io::state().trace = &trace;
  ASSERT_EQ(put(f, "ABCDEF", 2), 0);
  kf_io::state().trace = nullptr;
  // The grown pages, leaf, index page, sync, header in slot 1, sync.
  std::string kinds;
  for (const auto& e : trace) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, "wwwsws");
  ASSERT_GE(trace.size(), 5u);
  EXPECT_EQ(trace[0].offset, 5 * 512);
  EXPECT_EQ(trace[0].size, 10u * 512);
  EXPECT_EQ(trace[4].offset, 512);
  EXPECT_EQ(kf_close(f), 0);
}

// Run with the page cache as it comes, one so small that it evicts all the time, and none.
TEST_F(Kf, RandomChangesAgainstAModel) {
  for (const char* cache_kb : {"", "4", "0"})
  for (int P : {512, 1024, 1536}) {
    SCOPED_TRACE(std::string("cache ") + cache_kb);
    const CacheBudget budget(cache_kb);
    KeyedFile* f = make(P, 10, "R" + std::to_string(P) + ".KF");
    std::map<std::string, std::string> model;
    std::mt19937 rng(static_cast<unsigned>(P));
    for (int step = 0; step < 1500; ++step) {
      std::string key = "k" + std::to_string(rng() % 400);
      key.resize(1 + rng() % 9, '_');
      int r = static_cast<int>(rng() % 10);
      if (r < 7) {
        std::size_t len = key.size() + rng() % 200;
        if (rng() % 40 == 0) len = key.size() + rng() % 5000;
        std::string rec = rec_of(key, len, static_cast<char>('a' + step % 20));
        ASSERT_EQ(put(f, rec, static_cast<int>(key.size())), 0);
        model[key] = rec;
      } else {
        int want = model.erase(key) ? 0 : -1;
        ASSERT_EQ(kf_erase(f, key.data(), static_cast<int>(key.size())), want);
      }
    }
    std::vector<std::string> want;
    for (const auto& [k, v] : model) want.push_back(v);
    EXPECT_EQ(scan(f), want);
    ASSERT_EQ(kf_close(f), 0);
    KfCheckResult check = kf_check_file(file_);
    EXPECT_TRUE(check.ok()) << (check.errors.empty() ? "" : check.errors[0]);
    EXPECT_TRUE(check.warnings.empty()) << (check.warnings.empty() ? "" : check.warnings[0]);
    EXPECT_EQ(check.records, static_cast<long>(model.size()));
    KeyedFile* g = kf_open_host(file_.c_str(), kKfReadOnly);
    EXPECT_EQ(scan(g), want);
    // Backwards from the last record.
    std::vector<std::string> back;
    std::string buf(kKfMaxRecord, '\0');
    const std::string& lastkey = model.rbegin()->first;
    int n = kf_seek(g, lastkey.data(), static_cast<int>(lastkey.size()),
                    static_cast<int>(lastkey.size()));
    if (n > 0) n = kf_copy_current(g, buf.data(), buf.size());
    while (n > 0) {
      back.emplace_back(buf.data(), static_cast<std::size_t>(n));
      n = kf_previous(g, buf.data(), buf.size(), 0);
    }
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, want);
    kf_close(g);
  }
}


// Held changes over many leaves and index pages: each hold ends in a release that commits all of
// it or a discard that commits none, and the file stays sound and equal to the model throughout.
TEST_F(Kf, RandomHeldChangesAgainstAModel) {
  for (const char* cache_kb : {"", "4"}) {
  SCOPED_TRACE(std::string("cache ") + cache_kb);
  const CacheBudget budget(cache_kb);
  KeyedFile* f = make(512, 4, "H.KF");
  std::map<std::string, std::string> model;
  std::mt19937 rng(7);
  long most_index_pages = 0;
  for (int round = 0; round < 150; ++round) {
    std::map<std::string, std::string> held = model;
    ASSERT_EQ(kf_update(f, 'h'), 0);
    const int changes = 1 + static_cast<int>(rng() % 16);
    for (int i = 0; i < changes; ++i) {
      std::string key = "k" + std::to_string(rng() % 300);
      key.resize(1 + rng() % 24, '_');  // long keys fill index pages soon
      if (rng() % 3) {
        std::size_t len = key.size() + rng() % 120;
        if (rng() % 15 == 0) len = key.size() + 600 + rng() % 1500;
        std::string rec = rec_of(key, len, static_cast<char>('a' + round % 20));
        ASSERT_EQ(put(f, rec, static_cast<int>(key.size())), 0);
        held[key] = rec;
      } else {
        int want = held.erase(key) ? 0 : -1;
        ASSERT_EQ(kf_erase(f, key.data(), static_cast<int>(key.size())), want);
      }
    }
    const bool keep = rng() % 4 != 0;
    ASSERT_EQ(kf_update(f, keep ? 'r' : 'd'), 0);
    if (keep) model = held;
    std::vector<std::string> want;
    for (const auto& [k, v] : model) want.push_back(v);
    ASSERT_EQ(scan(f), want) << "round " << round;
    KfCheckResult check = kf_check_file(file_);
    ASSERT_TRUE(check.ok()) << "round " << round << ": " << check.errors[0];
    most_index_pages = std::max(most_index_pages, check.index_pages);
    KeyedFile* g = kf_open_host(file_.c_str(), kKfReadOnly);
    ASSERT_EQ(scan(g), want) << "round " << round;
    kf_close(g);
  }
  EXPECT_GT(most_index_pages, 1);  // the holds reached index splits
  EXPECT_EQ(kf_close(f), 0);
  }
}


// The header page shares its room between the root list and the free-page stack. A file whose
// header is full refuses the change that needs more, disables the handle and keeps on disk
// every record committed before.
TEST_F(Kf, FullHeaderPageDisablesTheHandleAndKeepsTheFile) {
  KeyedFile* f = make(512, 4);
  std::map<std::string, std::string> model;
  std::mt19937 rng(3);
  int result = 0;
  for (int i = 0; i < 5000 && result == 0; ++i) {
    std::string key = std::to_string(rng());
    key.resize(kKfMaxKey, '#');
    std::string rec = rec_of(key, 200);
    result = put(f, rec, kKfMaxKey);
    if (result == 0) model[key] = rec;
  }
  ASSERT_EQ(result, -1);
  const int error = kf_error_state(f);
  EXPECT_TRUE(error == 105 || error == 107) << error;
  const std::string probe = model.begin()->second;
  std::string buf(kKfMaxRecord, '\0');
  EXPECT_EQ(kf_read(f, buf.data(), buf.size(), 0, 0), -1);
  EXPECT_EQ(kf_erase(f, probe.data(), kKfMaxKey), -1);
  EXPECT_EQ(kf_update(f, 'h'), -1);
  EXPECT_EQ(kf_close(f), -5);
  KfCheckResult check = kf_check_file(file_);
  EXPECT_TRUE(check.ok()) << check.errors.front();
  std::vector<std::string> want;
  for (const auto& [k, v] : model) want.push_back(v);
  KeyedFile* g = kf_open_host(file_.c_str(), kKfNormal);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(scan(g), want);
  // Erasing still works on the reopened file, and frees room.
  EXPECT_EQ(kf_erase(g, probe.data(), kKfMaxKey), 0);
  EXPECT_EQ(kf_close(g), 0);
}

}  // namespace

TEST_F(Kf, ChangeStampMovesWithEveryChangeAndDiffersBetweenFiles) {
  KeyedFile* f = make();
  KeyedFile* dup = kf_duplicate(f);
  const KfChangeStamp s0 = kf_change_stamp(f);
  EXPECT_EQ(kf_change_stamp(dup), s0);
  ASSERT_EQ(put(f, "Kalpha", 1), 0);
  const KfChangeStamp s1 = kf_change_stamp(f);
  EXPECT_FALSE(s1 == s0);
  EXPECT_EQ(kf_change_stamp(dup), s1);  // one file, one stamp, whichever handle asks
  std::string buf(64, '\0');
  kf_read(f, buf.data(), buf.size(), 0, 0);
  EXPECT_EQ(kf_change_stamp(f), s1);  // reads change nothing
  ASSERT_EQ(kf_erase(f, "K", 1), 0);
  const KfChangeStamp s2 = kf_change_stamp(f);
  EXPECT_FALSE(s2 == s1);
  ASSERT_EQ(kf_update(f, 'h'), 0);
  ASSERT_EQ(put(f, "Kbeta", 1), 0);
  const KfChangeStamp s3 = kf_change_stamp(f);
  ASSERT_EQ(kf_update(f, 'd'), 0);  // the change is taken back: the records changed again
  EXPECT_FALSE(kf_change_stamp(f) == s3);
  kf_free_duplicate(dup);
  KeyedFile* g = make(1024, 10, "U.KF");
  EXPECT_NE(kf_change_stamp(g).serial, kf_change_stamp(f).serial);
  EXPECT_EQ(kf_change_stamp(nullptr), KfChangeStamp{});
  kf_close(g);
  kf_close(f);
}
