// Which bytes land on which page: the engine's files against a page-by-page model written
// straight from the format's rules (free-page stack order, growth, leaf emission, index splits,
// root entry repointing, chains, commits, header slots). The other programs of the suite read
// and write the same files, so the model compares whole files, not just the records in them.
//
// Unused bytes (after a list's terminator, beyond a chain piece, vacated stack words) may hold
// anything by the format; the model keeps them zero as the engine does, so a whole-file
// comparison stays exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "records/kf.h"
#include "records/kf_test_util.h"

namespace {

using kftest::Bytes;

class PageModel {
 public:
  PageModel(int page_size, int growth) : P(page_size), G(growth) {
    disk_.assign(5, Bytes(P, 0));
    s16(disk_[0], 0, 1);
    s16(disk_[0], 2, P);
    s16(disk_[0], 4, G);
    for (int slot = 1; slot <= 2; ++slot) {
      Bytes& h = disk_[slot];
      s16(h, 0, slot);
      s16(h, 2, 3);  // child 3, empty key, pad byte, terminating word: all else zero
      s16(h, P - 4, 5);
      s16(h, P - 2, slot);
    }
    s16(disk_[3], 2, 4);
    slot_ = 2;
    H = disk_[2];
  }

  Bytes file() const {
    Bytes out;
    for (const Bytes& p : disk_) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
  // Set when the scenario left the range the model covers (a full header page).
  bool out_of_range = false;

  int write(const std::string& rec, int k) {
    const int L = static_cast<int>(rec.size());
    const u8* R = reinterpret_cast<const u8*>(rec.data());
    descend(R, k);
    if (exact(R, k)) {
      delete_at_cursor();
      // The engine moves a changed index page to a fresh page before descending again, so
      // that the second descent cannot write it back over its committed page.
      if (id_) commit(false);
      descend(R, k);
    }
    const bool is_long = L > P - 8;
    const bool chain = r16(LF, 0) != 0;
    T_ = (!is_long && !chain && leaf_used(LF) + L + 4 > P && IX[ic_ + 2] != 0) ? P / 2 : P;
    W.assign(P, 0);
    fill_ = 2;
    last_ = -1;
    if (!chain) {
      for (int o = 2; o < lc_; o += rsize(r16(LF, o))) place(LF, o);
    }
    if (is_long) {
      if (last_ >= 0) emit();
      int head = take();
      insert_index(head, R, k);
      int page = head, off = 0;
      for (;;) {
        int rest = L - off, n = std::min(rest, P - 8);
        int next = rest > P - 8 ? take() : 0;
        Bytes pg(P, 0);
        s16(pg, 0, next);
        s16(pg, 2, L);
        s16(pg, 4, k);
        std::memcpy(pg.data() + 6, R + off, static_cast<std::size_t>(n));
        disk_[page] = pg;
        off += n;
        if (!next) break;
        page = next;
      }
    } else {
      if (fill_ > T_ || fill_ + L + 6 > P) emit();
      s16(W, fill_, L);
      s16(W, fill_ + 2, k);
      std::memcpy(W.data() + fill_ + 4, R, static_cast<std::size_t>(L));
      last_ = fill_;
      fill_ += rsize(L);
      if (chain) emit();
    }
    if (lc_ != 2 || last_ >= 0) {
      if (!chain && r16(LF, lc_) == 0 && last_ < 0 && IX[ic_ + 2] != 0) {
        free_page(lfp_);
        lfp_ = -1;
        ld_ = false;
        delete_index_entry();
      } else {
        for (int o = lc_; r16(LF, o) != 0; o += rsize(r16(LF, o))) place(LF, o);
        Bytes leaf(P, 0);
        std::memcpy(leaf.data(), W.data(), static_cast<std::size_t>(fill_));
        LF = leaf;
        ld_ = true;
      }
    }
    finish();
    return 0;
  }

  int erase(const std::string& key) {
    const u8* K = reinterpret_cast<const u8*>(key.data());
    const int k = static_cast<int>(key.size());
    descend(K, k);
    if (!exact(K, k)) return -1;
    delete_at_cursor();
    finish();
    return 0;
  }

  // Held updates: changes commit in memory; pages freed stay negative and no header is
  // written until the release.
  void hold() { held_ = true; }
  void release_hold() {
    held_ = false;
    release();
    flush();
  }

 private:
  using u8 = std::uint8_t;
  const int P, G;
  std::vector<Bytes> disk_;
  Bytes H, IX, LF, W;
  int slot_ = 2, ixp_ = -1, lfp_ = -1, rc_ = 2, ic_ = -1, lc_ = -1;
  bool hd_ = false, id_ = false, ld_ = false, held_ = false;
  int fill_ = 2, last_ = -1, T_ = 0;

  static int r16(const Bytes& b, int o) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b.at(o) | b.at(o + 1) << 8));
  }
  static void s16(Bytes& b, int o, int v) {
    b.at(o) = static_cast<u8>(v);
    b.at(o + 1) = static_cast<u8>(v >> 8);
  }
  static int esize(int k) { return (3 + k + 1) / 2 * 2; }
  static int rsize(int L) { return (4 + L + 1) / 2 * 2; }
  static int list_used(const Bytes& b) {
    int o = 2;
    while (r16(b, o) != 0) o += esize(b[o + 2]);
    return o + 2;
  }
  static int leaf_used(const Bytes& b) {
    int o = 2;
    while (r16(b, o) != 0) o += rsize(r16(b, o));
    return o + 2;
  }
  // K (k bytes) at or below S (s bytes).
  static bool at_or_below(const u8* K, int k, const u8* S, int s) {
    for (int i = 0; i < std::min(k, s); ++i) {
      if (K[i] != S[i]) return K[i] < S[i];
    }
    return k <= s;
  }
  static int first_entry(const Bytes& b, const u8* K, int k) {
    int o = 2;
    while (r16(b, o) != 0) {
      int s = b[o + 2];
      if (s == 0 || at_or_below(K, k, b.data() + o + 3, s)) return o;
      o += esize(s);
    }
    ADD_FAILURE() << "search ran past the end of a list";
    return o;
  }

  int n() const { return r16(H, P - 6); }
  int count() const { return r16(H, P - 4); }

  void grow() {
    int c = count(), m = n();
    if (list_used(H) + 2 * (m + G) + 6 > P) out_of_range = true;
    s16(H, P - 4, c + G);
    for (int i = 0; i < G; ++i) disk_.emplace_back(P, 0);
    disk_.back().back() = 0x20;
    for (int p = c + G - 1; p >= c + 1; --p) push(p);
    hd_ = true;
  }
  int take() {
    int m = n(), top = P - 6 - 2 * m;
    for (int i = 0; i < m; ++i) {
      int v = r16(H, top + 2 * i);
      if (v > 0) {
        if (i != 0) s16(H, top + 2 * i, r16(H, top));
        s16(H, top, 0);
        s16(H, P - 6, m - 1);
        hd_ = true;
        return v;
      }
    }
    int page = count();
    grow();
    return page;
  }
  void push(int v) {
    int m = n() + 1;
    if (list_used(H) + 2 * m + 6 > P) out_of_range = true;
    s16(H, P - 6 - 2 * m, v);
    s16(H, P - 6, m);
    hd_ = true;
  }
  void free_page(int p) {
    // The engine leaves a page out of a stack that nears the root list; stay clear of that.
    if (list_used(H) + 2 * (n() + 1) + 6 + 2 * G + 2 * esize(32) > P) out_of_range = true;
    push(-p);
  }
  void release() {
    for (int i = 0, o = P - 6 - 2 * n(); i < n(); ++i, o += 2) s16(H, o, std::abs(r16(H, o)));
  }

  void load_index(int p) {
    if (ixp_ == p) return;
    if (id_) disk_[ixp_] = IX;
    id_ = false;
    IX = disk_.at(p);
    ixp_ = p;
  }
  void load_leaf(int p) {
    if (lfp_ == p) return;
    if (ld_) disk_[lfp_] = LF;
    ld_ = false;
    LF = disk_.at(p);
    lfp_ = p;
  }
  void descend(const u8* K, int k) {
    lc_ = -1;
    rc_ = first_entry(H, K, k);
    load_index(r16(H, rc_));
    ic_ = first_entry(IX, K, k);
    load_leaf(r16(IX, ic_));
    if (r16(LF, 0) != 0) {
      lc_ = 2;
      return;
    }
    int o = 2;
    while (r16(LF, o) != 0 && !at_or_below(K, k, LF.data() + o + 4, r16(LF, o + 2))) {
      o += rsize(r16(LF, o));
    }
    lc_ = o;
  }
  bool exact(const u8* K, int k) const {
    int base = lc_;
    return r16(LF, base) != 0 && r16(LF, base + 2) == k &&
           std::memcmp(LF.data() + base + 4, K, static_cast<std::size_t>(k)) == 0;
  }

  void put_entry(Bytes& b, int o, int child, const u8* key, int k) {
    s16(b, o, child);
    b[o + 2] = static_cast<u8>(k);
    std::memcpy(b.data() + o + 3, key, static_cast<std::size_t>(k));
    if (k % 2 == 0) b[o + 3 + k] = 0;
  }
  void insert_root(int off, int child, const u8* key, int k) {
    int used = list_used(H), e = esize(k);
    if (used + 2 * n() + e + 6 > P) out_of_range = true;
    std::memmove(H.data() + off + e, H.data() + off, static_cast<std::size_t>(used - off));
    put_entry(H, off, child, key, k);
    hd_ = true;
  }
  void remove_entry(Bytes& b, int off) {
    int used = list_used(b), e = esize(b[off + 2]);
    std::memmove(b.data() + off, b.data() + off + e, static_cast<std::size_t>(used - off - e));
    std::fill(b.begin() + used - e, b.begin() + used, 0);
  }

  void split_index() {
    int used = list_used(IX);
    int target = IX[ic_ + 2] == 0 ? ic_ : used / 2;
    int sp = 2, lower_last = 2;
    while (sp < target) {
      lower_last = sp;
      sp += esize(IX[sp + 2]);
    }
    u8 key[32];
    int k = IX[lower_last + 2];
    std::memcpy(key, IX.data() + lower_last + 3, static_cast<std::size_t>(k));
    Bytes lower(P, 0), upper(P, 0);
    std::memcpy(lower.data() + 2, IX.data() + 2, static_cast<std::size_t>(sp - 2));
    std::memcpy(upper.data() + 2, IX.data() + sp, static_cast<std::size_t>(used - sp));
    int np = take();
    if (ic_ < sp) {
      disk_[np] = upper;
      IX = lower;
      s16(H, rc_, np);
      insert_root(rc_, ixp_, key, k);
    } else {
      disk_[np] = lower;
      IX = upper;
      insert_root(rc_, np, key, k);
      rc_ += esize(k);
      ic_ -= sp - 2;
    }
    hd_ = id_ = true;
  }
  void insert_index(int child, const u8* key, int k) {
    int e = esize(k);
    if (list_used(IX) + e > P) split_index();
    int used = list_used(IX);
    std::memmove(IX.data() + ic_ + e, IX.data() + ic_, static_cast<std::size_t>(used - ic_));
    put_entry(IX, ic_, child, key, k);
    ic_ += e;
    id_ = true;
  }
  void delete_index_entry() {
    remove_entry(IX, ic_);
    id_ = true;
    if (r16(IX, ic_) != 0) return;
    remove_entry(H, rc_);
    hd_ = true;
    if (r16(IX, 2) == 0) {
      free_page(ixp_);
      ixp_ = -1;
      id_ = false;
      return;
    }
    int o = 2, last = 2;
    while (r16(IX, o) != 0) {
      last = o;
      o += esize(IX[o + 2]);
    }
    insert_root(rc_, ixp_, IX.data() + last + 3, IX[last + 2]);
  }
  void delete_at_cursor() {
    if (r16(LF, 0) != 0) {
      int len = r16(LF, 2), done = 0, page = lfp_;
      Bytes b = LF;
      for (;;) {
        free_page(page);
        done += std::min(len - done, P - 8);
        if (done == len) break;
        page = r16(b, 0);
        b = disk_.at(page);
      }
      lfp_ = -1;
      ld_ = false;
      delete_index_entry();
      return;
    }
    int used = leaf_used(LF), s = rsize(r16(LF, lc_));
    std::memmove(LF.data() + lc_, LF.data() + lc_ + s, static_cast<std::size_t>(used - lc_ - s));
    std::fill(LF.begin() + used - s, LF.begin() + used, 0);
    ld_ = true;
    if (r16(LF, 2) == 0 && IX[ic_ + 2] != 0) {
      free_page(lfp_);
      lfp_ = -1;
      ld_ = false;
      delete_index_entry();
    }
  }

  void place(const Bytes& from, int o) {
    int s = rsize(r16(from, o));
    if (fill_ > T_ || fill_ + s + 2 > P) emit();
    std::memcpy(W.data() + fill_, from.data() + o, static_cast<std::size_t>(s));
    last_ = fill_;
    fill_ += s;
  }
  void emit() {
    Bytes pg(P, 0);
    std::memcpy(pg.data(), W.data(), static_cast<std::size_t>(fill_));
    u8 key[32];
    int k = r16(W, last_ + 2);
    std::memcpy(key, W.data() + last_ + 4, static_cast<std::size_t>(k));
    int page = take();
    disk_[page] = pg;
    insert_index(page, key, k);
    W.assign(P, 0);
    fill_ = 2;
    last_ = -1;
  }

  void commit(bool finish) {
    if (ld_) {
      int np = take();
      free_page(lfp_);
      lfp_ = np;
      s16(IX, ic_, np);
      id_ = true;
    }
    if (id_) {
      int np = take();
      free_page(ixp_);
      ixp_ = np;
      s16(H, rc_, np);
      hd_ = true;
    }
    if (finish && !held_) release();
  }
  void finish() {
    commit(true);
    if (!held_) flush();
  }
  void flush() {
    if (ld_) disk_[lfp_] = LF;
    if (id_) disk_[ixp_] = IX;
    ld_ = id_ = false;
    if (!hd_) return;
    int g = r16(H, 0) % 3 + 1;
    s16(H, 0, g);
    s16(H, P - 2, g);
    slot_ = 3 - slot_;
    disk_[slot_] = H;
    hd_ = false;
  }
};

// The first page at which two files differ, or -1.
int first_difference(const Bytes& a, const Bytes& b, int P) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<int>(i / static_cast<std::size_t>(P));
  }
  return a.size() == b.size() ? -1 : static_cast<int>(n / static_cast<std::size_t>(P));
}

std::string record(const std::string& key, std::size_t len, unsigned salt) {
  std::string r = key;
  while (r.size() < len) r.push_back(static_cast<char>('a' + (r.size() * 7 + salt) % 26));
  return r.substr(0, len);
}

class KfPages : public kftest::KfDir {};

// One step of a scenario: 'w' a write of a record of `len` bytes under `key`, 'e' an erase,
// 'h' a hold, 'r' its release.
struct Step {
  char op;
  std::string key;
  int len;
};

std::string padded(int i, std::size_t width) {
  std::string s = "K" + std::to_string(1000 + i);
  s.resize(width, '-');
  return s;
}

// Scenarios that walk through every placement rule: appends that fill leaves and split the
// last index page at its end, inserts at the front that split an index page keeping the lower
// part, inserts in the middle that split full leaves in halves, chains before leaves and
// leaves before chains, erases that empty leaves and index pages, replaces; the random mixes
// from 20 on also hold and release updates.
std::vector<Step> scenario(int which) {
  std::vector<Step> s;
  switch (which) {
    case 0:  // ascending appends, long keys: many leaves, index splits at the end
      for (int i = 0; i < 120; ++i) s.push_back({'w', padded(2 * i, 32), 150 + i % 7});
      break;
    case 1:  // descending inserts: every split keeps the lower part
      for (int i = 120; i > 0; --i) s.push_back({'w', padded(i, 31), 150 + i % 5});
      break;
    case 2:  // appends, then inserts between them, then erase most of them again
      for (int i = 0; i < 60; ++i) s.push_back({'w', padded(4 * i, 20), 120});
      for (int i = 0; i < 60; ++i) s.push_back({'w', padded(4 * i + 2, 20), 97 + i % 3});
      for (int i = 0; i < 60; ++i) s.push_back({'e', padded(4 * i, 20), 0});
      for (int i = 0; i < 50; ++i) s.push_back({'e', padded(4 * i + 2, 20), 0});
      break;
    case 3:  // chains among leaves, replaced by short records and back
      for (int i = 0; i < 30; ++i) {
        s.push_back({'w', padded(3 * i, 9), i % 4 == 0 ? 1400 + 11 * i : 90 + i});
      }
      for (int i = 0; i < 30; ++i) s.push_back({'w', padded(3 * i + 1, 9), 40});
      for (int i = 0; i < 30; i += 2) s.push_back({'w', padded(3 * i, 9), i % 4 ? 1300 : 60});
      for (int i = 0; i < 30; i += 3) s.push_back({'e', padded(3 * i + 1, 9), 0});
      break;
    default: {  // random mix
      std::mt19937 rng(static_cast<unsigned>(which));
      bool held = false;
      for (int i = 0; i < 400; ++i) {
        std::string key = padded(static_cast<int>(rng() % 90), 1 + rng() % 32);
        key.resize(std::min<std::size_t>(key.size(), 32));
        if (which >= 20 && rng() % 12 == 0) {
          s.push_back({held ? 'r' : 'h', "", 0});
          held = !held;
        } else if (rng() % 4 == 0) {
          s.push_back({'e', key, 0});
        } else {
          int len = static_cast<int>(key.size() + rng() % 260);
          if (rng() % 20 == 0) len = static_cast<int>(500 + rng() % 1500);
          s.push_back({'w', key, len});
        }
      }
      if (held) s.push_back({'r', "", 0});
    }
  }
  return s;
}

TEST_F(KfPages, WholeFilesFollowThePlacementRules) {
  struct Case {
    int P, G, which;
  } cases[] = {{512, 4, 0}, {512, 10, 1}, {512, 4, 2}, {512, 6, 3}, {1024, 10, 0},
               {512, 4, 11}, {512, 8, 12}, {1024, 10, 13}, {1536, 10, 14},
               {512, 4, 21}, {1024, 10, 22}};
  for (const auto& c : cases) {
    SCOPED_TRACE("page size " + std::to_string(c.P) + ", scenario " + std::to_string(c.which));
    const std::string file = path("M" + std::to_string(c.P) + "_" + std::to_string(c.which));
    ASSERT_EQ(kf_create_host(file.c_str(), c.P, c.G), 0);
    PageModel model(c.P, c.G);
    ASSERT_EQ(kftest::slurp(file), model.file());
    KeyedFile* f = kf_open_host(file.c_str(), kKfNormal);
    ASSERT_NE(f, nullptr);
    int step_no = 0;
    for (const Step& st : scenario(c.which)) {
      ++step_no;
      int got, want = 0;
      if (st.op == 'h' || st.op == 'r') {
        got = kf_update(f, st.op);
        st.op == 'h' ? model.hold() : model.release_hold();
      } else if (st.op == 'e') {
        got = kf_erase(f, st.key.data(), static_cast<int>(st.key.size()));
        want = model.erase(st.key);
      } else {
        std::string r = record(st.key, static_cast<std::size_t>(st.len), static_cast<unsigned>(step_no));
        got = kf_write(f, r.data(), static_cast<int>(st.key.size()), static_cast<int>(r.size()));
        want = model.write(r, static_cast<int>(st.key.size()));
      }
      ASSERT_FALSE(model.out_of_range) << "step " << step_no << ": scenario too big for the model";
      ASSERT_EQ(got, want) << "step " << step_no;
      int page = first_difference(kftest::slurp(file), model.file(), c.P);
      ASSERT_EQ(page, -1) << "step " << step_no << " (" << st.op << ' ' << st.key << "): page " << page << " differs";
    }
    ASSERT_EQ(kf_close(f), 0);
  }
}

}  // namespace
