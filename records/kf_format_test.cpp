// The on-disk format, judged by a second, minimal reader and writer written only from the
// format's description and sharing nothing with the engine: files the engine writes must read
// back through this reader, and files this writer builds (several leaves and index pages,
// chains, pages in any order, free-stack entries) must read back through the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "records/kf.h"
#include "records/kf_check.h"
#include "records/kf_test_util.h"

namespace {

using kftest::Bytes;
using Records = std::map<std::string, std::string>;  // key -> whole record

// ---- the independent reader -------------------------------------------------------------------

struct Reader {
  // Held by reference, so the bytes must outlive the Reader; the tests pass a named variable for
  // that reason.
  const Bytes& f;
  // Stays 0 until list() has read it from page 0. pos() multiplies by it, so no page but page 0
  // can be addressed before then.
  int P = 0;
  // Low byte first. at() checks the bounds, so a bad page number or offset throws instead of
  // reading past the end of the file image.
  unsigned u16(std::size_t off) const { return f.at(off) | (f.at(off + 1) << 8); }
  std::size_t pos(unsigned page, unsigned off) const { return std::size_t(page) * P + off; }

  // Lists every record in the order the tree holds them; fails the test on any malformation.
  std::vector<std::pair<std::string, std::string>> list() {
    std::vector<std::pair<std::string, std::string>> out;
    EXPECT_EQ(u16(0), 1u);
    P = static_cast<int>(u16(2));
    unsigned g1 = u16(pos(1, 0)), g2 = u16(pos(2, 0));
    // A header copy counts only when its generation is 1 to 3 and the same number stands in the
    // first and last two bytes of the page. A write cut short between them leaves the two
    // different, which rules the copy out.
    bool v1 = g1 >= 1 && g1 <= 3 && u16(pos(1, P - 2)) == g1;
    bool v2 = g2 >= 1 && g2 <= 3 && u16(pos(2, P - 2)) == g2;
    unsigned slot;
    if (v1 && v2) {
      // Generations run 1, 2, 3, 1, so the larger number is not always the newer. With g1 = 1 and
      // g2 = 3 slot 1 is current, because 1 follows 3; with g1 = 2 and g2 = 3 it is slot 2.
      slot = (g1 == 1 && g2 == 3) || (g1 == 2 && g2 == 1) || (g1 == 3 && g2 == 2) ? 1 : 2;
    } else {
      slot = v1 ? 1 : 2;
    }
    unsigned root = 2;
    for (int guard = 0; guard < 10000; ++guard) {
      unsigned index = u16(pos(slot, root));
      if (index == 0) break;
      unsigned rk = f.at(pos(slot, root + 2));
      // An entry is a two-byte page number, one byte of key length and the key, padded to an even
      // size. Key lengths 0 and 1 both take 4 bytes, 2 and 3 both take 6.
      root += (rk % 2 == 0) ? rk + 4 : rk + 3;
      EXPECT_EQ(u16(pos(index, 0)), 0u);
      unsigned e = 2;
      for (;;) {
        unsigned child = u16(pos(index, e));
        if (child == 0) break;
        unsigned ek = f.at(pos(index, e + 2));
        e += (ek % 2 == 0) ? ek + 4 : ek + 3;
        EXPECT_LE(e, unsigned(P));
        // The first word tells the two kinds of child apart: it is 0 in a leaf and the next page
        // number in a chain. A chain's last page also has 0 there, but it is only reached through
        // the link before it, never tested here.
        if (u16(pos(child, 0)) != 0) {
          // A chain: length and key length in every page, pieces of P - 8 bytes.
          unsigned len = u16(pos(child, 2)), k = u16(pos(child, 4));
          std::string rec;
          unsigned page = child;
          while (true) {
            // Six bytes of page header and two at the end leave P - 8 for data. With P = 512, a
            // record of 1300 bytes is read as 504, 504 and 292.
            unsigned n = std::min<unsigned>(len - static_cast<unsigned>(rec.size()), P - 8);
            rec.append(reinterpret_cast<const char*>(&f.at(pos(page, 6))), n);
            unsigned next = u16(pos(page, 0));
            if (rec.size() == len) {
              EXPECT_EQ(next, 0u);
              break;
            }
            EXPECT_NE(next, 0u);
            page = next;
          }
          out.emplace_back(rec.substr(0, k), rec);
        } else {
          unsigned o = 2;
          for (;;) {
            unsigned len = u16(pos(child, o));
            if (len == 0) break;
            unsigned k = u16(pos(child, o + 2));
            std::string rec(reinterpret_cast<const char*>(&f.at(pos(child, o + 4))), len);
            out.emplace_back(rec.substr(0, k), rec);
            o += 4 + len + (len % 2);
            // Room for one more length word must remain after each record, since a zero length is
            // what ends the leaf.
            EXPECT_LE(o + 2, unsigned(P));
          }
        }
      }
    }
    // The order is the one found in the tree and nothing is sorted here, so comparing with a
    // sorted list also tests the key order.
    return out;
  }
};

// ---- the independent writer -------------------------------------------------------------------

struct Writer {
  int P, G;
  std::mt19937& rng;
  // build() only appends to this and to index_children, so a Writer serves for one file.
  std::vector<Bytes> pages;  // logical pages, numbered later

  static void w16(Bytes& b, std::size_t off, unsigned v) {
    b.at(off) = static_cast<std::uint8_t>(v);
    b.at(off + 1) = static_cast<std::uint8_t>(v >> 8);
  }
  // Must agree with the step the reader takes: k = 2 gives 6 / 2 * 2 = 6, and k = 3 gives 7 / 2 *
  // 2 = 6.
  static std::size_t entry_len(std::size_t k) { return (3 + k + 1) / 2 * 2; }

  // A child of an index page: a leaf (several records) or a chain (one long record).
  struct Child {
    std::vector<unsigned> pages;  // logical page numbers; a chain has several
    std::string key;              // upper bound ("" for the very last child)
  };

  Bytes build(const Records& recs) {
    std::vector<std::pair<std::string, std::string>> all(recs.begin(), recs.end());
    std::vector<Child> children;
    std::size_t i = 0;
    while (i < all.size()) {
      const std::string& rec = all[i].second;
      // The largest record a leaf can hold is P - 8: 2 bytes of page header, 4 of lengths, the
      // record, and 2 for the closing zero. At P = 512 a record of 504 fills a leaf exactly and
      // 505 needs a chain, which therefore has at least two pages.
      if (rec.size() > std::size_t(P - 8)) {
        Child c;
        std::size_t off = 0;
        std::vector<unsigned> ids;
        // All pages of the chain are made before any is filled, because new_page() may move the
        // vector's elements and the reference taken in the next loop would dangle.
        while (off < rec.size()) {
          ids.push_back(new_page());
          off += P - 8;
        }
        off = 0;
        for (std::size_t j = 0; j < ids.size(); ++j) {
          Bytes& pg = pages[ids[j]];
          std::size_t n = std::min<std::size_t>(rec.size() - off, P - 8);
          w16(pg, 0, j + 1 < ids.size() ? ids[j + 1] + 1000 : 0);  // patched to real numbers later
          w16(pg, 2, static_cast<unsigned>(rec.size()));
          w16(pg, 4, static_cast<unsigned>(all[i].first.size()));
          std::memcpy(pg.data() + 6, rec.data() + off, n);
          off += n;
        }
        c.pages = ids;
        c.key = all[i].first;
        children.push_back(c);
        ++i;
        continue;
      }
      // A leaf with a random number of the records that fit.
      unsigned id = new_page();
      // At least one record is placed each time: whatever reaches this point is no longer than P -
      // 8 and so fits an empty leaf. The outer loop thus advances, and all[i - 1] below is a
      // record of this leaf.
      std::size_t fill = 2, want = 1 + rng() % 6, placed = 0;
      while (i < all.size() && placed < want) {
        const std::string& r = all[i].second;
        std::size_t size = 4 + r.size() + r.size() % 2;
        if (r.size() > std::size_t(P - 8) || fill + size + 2 > std::size_t(P)) break;
        w16(pages[id], fill, static_cast<unsigned>(r.size()));
        w16(pages[id], fill + 2, static_cast<unsigned>(all[i].first.size()));
        std::memcpy(pages[id].data() + fill + 4, r.data(), r.size());
        fill += size;
        ++placed;
        ++i;
      }
      children.push_back({{id}, all[i - 1].first});
    }
    // The child of the empty-key entry is always a leaf; it may be empty.
    if (children.empty() || children.back().pages.size() > 1 ||
        pages[children.back().pages[0]][0] + pages[children.back().pages[0]][1] != 0 ||
        rng() % 3 == 0) {
      children.push_back({{new_page()}, ""});
    }
    // The empty key bounds the last child from above without limit, so a key greater than all
    // those in the file still has a leaf to go to. The last index page takes over this empty key
    // as its own bound.
    children.back().key.clear();

    // Index pages with a random number of entries; the root list names them.
    struct Index {
      unsigned id;
      std::string key;
    };
    std::vector<Index> indexes;
    std::size_t c = 0;
    while (c < children.size()) {
      unsigned id = new_page();
      std::size_t fill = 2, want = 1 + rng() % 12, placed = 0;
      while (c < children.size() && placed < want &&
             fill + entry_len(children[c].key.size()) + 2 <= std::size_t(P)) {
        fill += entry_len(children[c].key.size());
        ++placed;
        ++c;
      }
      // The bound of an index page is that of its last child, so the root list can be searched in
      // the same way as an index page.
      indexes.push_back({id, children[c - 1].key});
      index_children.push_back({c - placed, c});
    }

    // Number the pages: 3.. in a random order, then some free pages after them.
    std::vector<unsigned> number(pages.size());
    // Page 0 and the two header slots take 0 to 2. Shuffling makes page order differ from key
    // order, so a reader that relied on neighbouring pages would fail.
    for (std::size_t j = 0; j < number.size(); ++j) number[j] = static_cast<unsigned>(3 + j);
    std::shuffle(number.begin(), number.end(), rng);
    unsigned free_count = rng() % 8;
    unsigned count = static_cast<unsigned>(3 + pages.size() + free_count);

    Bytes file(std::size_t(count) * P, 0);
    auto page_at = [&](unsigned n) { return file.data() + std::size_t(n) * P; };
    w16(file, 0, 1);
    w16(file, 2, static_cast<unsigned>(P));
    w16(file, 4, static_cast<unsigned>(G));
    // Chain links were written as logical number + 1000; translate them.
    for (const auto& ch : children) {
      for (unsigned id : ch.pages) {
        unsigned next = pages[id][0] | (pages[id][1] << 8);
        // Logical page 7 was stored as 1007 and becomes number[7]. The last page keeps its 0,
        // which is why the offset was added: a link can't be mistaken for the end. This must come
        // before the pages are copied into the file.
        if (ch.pages.size() > 1 && next >= 1000) w16(pages[id], 0, number[next - 1000]);
      }
    }
    for (std::size_t x = 0; x < indexes.size(); ++x) {
      Bytes& pg = pages[indexes[x].id];
      std::size_t o = 2;
      for (std::size_t y = index_children[x].first; y < index_children[x].second; ++y) {
        // A chain is named by its first page alone; the others are found through the links.
        put_entry(pg, o, number[children[y].pages[0]], children[y].key);
        o += entry_len(children[y].key.size());
      }
    }
    for (std::size_t j = 0; j < pages.size(); ++j) {
      std::memcpy(page_at(number[j]), pages[j].data(), static_cast<std::size_t>(P));
    }
    // Header: root list, free stack (top entry at the lowest offset), count, generations.
    Bytes h(static_cast<std::size_t>(P), 0);
    std::size_t o = 2;
    for (const auto& ix : indexes) {
      put_entry(h, o, number[ix.id], ix.key);
      o += entry_len(ix.key.size());
    }
    // The stack grows down from P - 8 towards the root list, which grows up from 2. With P = 512,
    // 20 pages and 3 free, page 19 goes to 504, 18 to 502 and 17, the top, to 500.
    for (unsigned j = 0; j < free_count; ++j) {
      w16(h, P - 8 - 2 * j, count - 1 - j);
    }
    w16(h, P - 6, free_count);
    w16(h, P - 4, count);
    unsigned g = 1 + rng() % 3;
    unsigned slot = 1 + rng() % 2;
    w16(h, 0, g);
    w16(h, P - 2, g);
    std::memcpy(page_at(slot), h.data(), static_cast<std::size_t>(P));
    // The other slot: an older generation of garbage, or a torn copy.
    Bytes other(static_cast<std::size_t>(P), 0x5A);
    unsigned older = g == 1 ? 3 : g - 1;
    w16(other, 0, older);
    // Half the time the closing generation is made to differ from the opening one, so the copy
    // reads as torn and the 0x5A filling must be ignored.
    w16(other, P - 2, rng() % 2 ? older + 7 : older);
    if (u16ok(other)) {
      // A valid older copy must still be a well-formed header: reuse ours with its generation.
      other = h;
      // Only the generation differs from the current header, so this copy names the same pages,
      // all of which exist.
      w16(other, 0, older);
      w16(other, P - 2, older);
    }
    std::memcpy(page_at(3 - slot), other.data(), static_cast<std::size_t>(P));
    return file;
  }

  bool u16ok(const Bytes& b) const {
    return (b[0] | b[1] << 8) == (b[P - 2] | b[P - 1] << 8);
  }
  void put_entry(Bytes& b, std::size_t o, unsigned child, const std::string& key) {
    w16(b, o, child);
    b.at(o + 2) = static_cast<std::uint8_t>(key.size());
    std::memcpy(b.data() + o + 3, key.data(), key.size());
  }
  unsigned new_page() {
    pages.emplace_back(static_cast<std::size_t>(P), 0);
    return static_cast<unsigned>(pages.size() - 1);
  }
  // For each index page, in the order of the indexes, the half-open range of children it lists.
  std::vector<std::pair<std::size_t, std::size_t>> index_children;
};

Records random_records(std::mt19937& rng, int P, int count) {
  Records r;
  while (static_cast<int>(r.size()) < count) {
    std::string key(1 + rng() % 12, '\0');
    // The bytes \x01, \xE9 and \xFF make the order depend on comparing bytes as unsigned, as
    // std::string does. The small alphabet also gives keys that are prefixes of others.
    for (char& c : key) c = static_cast<char>("AaBb\x01\xE9\xFFZz0"[rng() % 10]);
    std::size_t len = key.size() + rng() % 120;
    // Gives P - 8, P - 7 or P - 6: the longest record a leaf holds and the two shortest that need
    // a chain.
    if (rng() % 15 == 0) len = static_cast<std::size_t>(P - 8 + static_cast<int>(rng() % 3));
    if (rng() % 25 == 0) len = 900 + rng() % 3000;
    std::string rec = key;
    while (rec.size() < len) rec.push_back(static_cast<char>(rng()));
    // A key drawn twice replaces its record and adds nothing to the size, so the loop goes on
    // until there are count different keys.
    r[key] = rec;
  }
  return r;
}

std::vector<std::pair<std::string, std::string>> as_list(const Records& r) {
  return {r.begin(), r.end()};
}

class KfFormat : public kftest::KfDir {};

TEST_F(KfFormat, EngineReadsFilesBuiltFromTheDescription) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    const int P = seed % 3 == 0 ? 1024 : 512;
    // Every seventh seed builds a file without records, whose tree is one index page over one
    // empty leaf.
    Records recs = random_records(rng, P, static_cast<int>(seed % 7 == 0 ? 0 : rng() % 150));
    Writer w{P, 10, rng, {}, {}};
    Bytes file = w.build(recs);
    const std::string name = path("W.KF");
    kftest::spit(name, file);
    // The check runs before the engine sees the file, so a mistake in the writer shows up here and
    // not as a failure of the engine.
    KfCheckResult check = kf_check_file(name);
    ASSERT_TRUE(check.ok()) << seed << ": " << check.errors[0];

    KeyedFile* f = kf_open_host(name.c_str(), kKfNormal);
    ASSERT_NE(f, nullptr) << seed;
    std::vector<std::pair<std::string, std::string>> got, back;
    std::string buf(kKfMaxRecord, '\0');
    for (int n = kf_read(f, buf.data(), buf.size(), 0, 0); n > 0;
         n = kf_next(f, buf.data(), buf.size(), 0)) {
      std::string rec(buf.data(), static_cast<std::size_t>(n));
      // The walk returns whole records without their key lengths, so the key half of the pair is
      // left empty here, in want and in back.
      got.emplace_back(rec.substr(0, 0), rec);
    }
    std::vector<std::pair<std::string, std::string>> want;
    for (const auto& [k, v] : recs) want.emplace_back("", v);
    EXPECT_EQ(got, want) << seed;
    // Every record by its own key, and backwards from the last.
    for (const auto& [k, v] : recs) {
      // The same buffer carries the key in and the record out, so the key has to be put back
      // before each read.
      std::copy(k.begin(), k.end(), buf.begin());
      int kl = static_cast<int>(k.size());
      ASSERT_EQ(kf_read(f, buf.data(), buf.size(), kl, kl), static_cast<int>(v.size())) << seed;
      EXPECT_EQ(buf.substr(0, v.size()), v);
    }
    if (!recs.empty()) {
      const std::string& last = recs.rbegin()->first;
      int kl = static_cast<int>(last.size());
      int n = kf_seek(f, last.data(), kl, kl);
      if (n > 0) n = kf_copy_current(f, buf.data(), buf.size());
      while (n > 0) {
        back.emplace_back("", std::string(buf.data(), static_cast<std::size_t>(n)));
        n = kf_previous(f, buf.data(), buf.size(), 0);
      }
      std::reverse(back.begin(), back.end());
      EXPECT_EQ(back, want) << seed;
    }
    // The engine goes on writing into such a file (using its free stack and growing it).
    for (int j = 0; j < 30; ++j) {
      std::string key = "new" + std::to_string(rng() % 50);
      std::string rec = key + std::string(rng() % 700, 'n');
      ASSERT_EQ(kf_write(f, rec.data(), static_cast<int>(key.size()),
                         static_cast<int>(rec.size())), 0) << seed;
      recs[key] = rec;
    }
    if (!recs.empty()) {
      // A copy, because the element that owns the key is destroyed by the erase below.
      const std::string victim = recs.begin()->first;
      ASSERT_EQ(kf_erase(f, victim.data(), static_cast<int>(victim.size())), 0);
      recs.erase(victim);
    }
    ASSERT_EQ(kf_close(f), 0);
    Bytes after = kftest::slurp(name);
    EXPECT_EQ(Reader{after}.list(), as_list(recs)) << seed;
    check = kf_check_file(name);
    EXPECT_TRUE(check.ok()) << seed << ": " << check.errors[0];
  }
}

TEST_F(KfFormat, ReaderListsWhatTheEngineWrote) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed * 7919);
    const int P = seed % 2 ? 512 : 1536;
    const std::string name = path("E.KF");
    ASSERT_EQ(kf_create_host(name.c_str(), P, 4 + static_cast<int>(seed % 8)), 0);
    KeyedFile* f = kf_open_host(name.c_str(), kKfNormal);
    ASSERT_NE(f, nullptr);
    Records model;
    // All steps draw from these 300 keys, so writes often replace a record and erases meet both
    // present and absent keys.
    Records pool = random_records(rng, P, 300);
    std::vector<std::string> keys;
    for (const auto& kv : pool) keys.push_back(kv.first);
    Bytes before = kftest::slurp(name);
    for (int step = 0; step < 600; ++step) {
      const std::string& key = keys[rng() % keys.size()];
      // Taken before the change: in_use and slot must describe the state in before, whose pages
      // the change may not touch.
      KfCheckResult old = kf_check_file(name);
      if (rng() % 4 == 0) {
        // The model's erase returns how many entries went, so a key it did not hold must make the
        // engine return -1.
        int want = model.erase(key) ? 0 : -1;
        ASSERT_EQ(kf_erase(f, key.data(), static_cast<int>(key.size())), want);
      } else {
        std::string rec = pool[key];
        // The new length is at least the key's, so the key at the front survives; a longer record
        // is filled up with a byte that varies by step.
        if (rng() % 2) rec.resize(key.size() + rng() % 300, static_cast<char>(step));
        ASSERT_EQ(kf_write(f, rec.data(), static_cast<int>(key.size()),
                           static_cast<int>(rec.size())), 0);
        model[key] = rec;
      }
      // Read while the handle is still open, so each change must have reached the file by the time
      // its call returns.
      Bytes after = kftest::slurp(name);
      ASSERT_EQ(kftest::overwritten_page(before, after, P, old.in_use, old.slot), -1)
          << seed << " step " << step;
      before = after;
      if (step % 97 == 0) {
        Bytes now = kftest::slurp(name);
        ASSERT_EQ(Reader{now}.list(), as_list(model)) << seed << " step " << step;
      }
    }
    ASSERT_EQ(kf_close(f), 0);
    Bytes b = kftest::slurp(name);
    EXPECT_EQ(Reader{b}.list(), as_list(model)) << seed;
  }
}

}  // namespace
