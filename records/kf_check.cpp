/*
 * Loads a whole keyed file into memory and checks its structure without changing it. Page 0 gives
 * the page size, the newer valid header is chosen, and from its root list the walk goes down
 * through index pages to leaves and record chains. Each step hands its child a lower and an upper
 * key bound, so order across pages is proved by local comparisons. Pages reached are marked in
 * use_, and the free-page stack is compared with those marks last. Findings collect as text in the
 * result, and a malformed page ends only its own branch of the walk.
 */
#include "records/kf_check.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <cstdio>
#include <string>

namespace {

using u8 = std::uint8_t;

struct Key {
  u8 bytes[32];
  int len = 0;
  bool top = false;  // the empty key of an entry list: above every key
};

// Bytes compare unsigned, and a key that is a prefix of another sorts first, so "AB" comes before
// "ABC". Two top keys are equal, which lets the last index entry match the last root entry.
int compare(const Key& a, const Key& b) {
  if (a.top || b.top) return a.top == b.top ? 0 : (a.top ? 1 : -1);
  int m = a.len < b.len ? a.len : b.len;
  int c = m ? std::memcmp(a.bytes, b.bytes, static_cast<std::size_t>(m)) : 0;
  if (c) return c;
  return a.len - b.len;
}

// Quotes and backslashes are written in hex as well, so a quote inside a key shows as \x22 and
// cannot be taken for the end of the key.
std::string show(const Key& k) {
  if (k.top) return "(top)";
  std::string s = "\"";
  for (int i = 0; i < k.len; ++i) {
    u8 c = k.bytes[i];
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      s.push_back(static_cast<char>(c));
    } else {
      static const char hex[] = "0123456789ABCDEF";
      s += "\\x";
      s.push_back(hex[c >> 4]);
      s.push_back(hex[c & 15]);
    }
  }
  return s + "\"";
}

class Checker {
 public:
  // Keeps references to both arguments, so the data and the result must outlive the checker.
  Checker(const std::vector<u8>& data, KfCheckResult& r) : d_(data), r_(r) {}

  // The order matters: each size test comes before the reads that rely on it, and P_ is set only
  // once the page size is known to be in range. Until then w can read page 0 only, where the page
  // size does not affect the offset.
  void run() {
    if (d_.size() < 10) return error("file shorter than the 10 bytes of page 0");
    int version = w(0, 0), ps = w(0, 2), g = w(0, 4);
    if (version != 1) return error("page 0: format version " + std::to_string(version) + ", not 1");
    if (ps < 512 || ps > 8192) return error("page 0: page size " + std::to_string(ps) + " out of 512..8192");
    if (ps & 1) return error("page 0: odd page size " + std::to_string(ps));
    if (g < 4 || g > 64) return error("page 0: growth " + std::to_string(g) + " out of 4..64");
    if (w(0, 6) || w(0, 8)) return error("page 0: words at 6 and 8 must be 0");
    P_ = ps;
    r_.page_size = ps;
    r_.growth = g;
    // Page 0 and the two headers take three pages, 1536 bytes at a page size of 512. header_valid
    // reads the last word of page 2, so this test must come first.
    if (d_.size() < static_cast<std::size_t>(3 * ps)) return error("file shorter than its two header pages");
    for (std::size_t i = 10; i < static_cast<std::size_t>(ps); ++i) {
      if (d_[i]) {
        warn("page 0: nonzero bytes after offset 10");
        break;
      }
    }
    bool v1 = header_valid(1), v2 = header_valid(2);
    int g1 = w(1, 0), g2 = w(2, 0);
    int slot = 0;
    if (v1 && v2) {
      if (g1 == g2) return error("both header copies carry generation " + std::to_string(g1));
      // Generations run 1, 2, 3 and back to 1, so the newer copy is the one that follows the
      // other. With g1 = 1 and g2 = 3, 3 % 3 + 1 is 1 and slot 1 wins; with g1 = 1 and g2 = 2 the
      // successor would be 3, so slot 2 wins. Two different values always leave exactly one
      // successor.
      slot = g1 == g2 % 3 + 1 ? 1 : 2;
    } else if (v1) {
      slot = 1;
      warn("header slot 2 is not valid (torn or never written)");
    } else if (v2) {
      slot = 2;
      warn("header slot 1 is not valid (torn or never written)");
    } else {
      return error("neither header copy is valid");
    }
    r_.slot = slot;
    r_.generation = w(slot, 0);
    // Stays 0 when the other copy is not valid, a value no valid generation has.
    r_.other_generation = (slot == 1 ? v2 : v1) ? w(3 - slot, 0) : 0;
    check_header(slot);
  }

 private:
  // Words are little-endian and signed, so FF FF reads as -1. There is no bounds check here;
  // callers must have shown that the page and offset lie inside the data.
  int w(int page, int off) const {
    std::size_t at = static_cast<std::size_t>(page) * static_cast<std::size_t>(P_ ? P_ : 0) + off;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(d_[at] | (d_[at + 1] << 8)));
  }
  u8 b(int page, int off) const { return d_[static_cast<std::size_t>(page) * P_ + off]; }
  const u8* at(int page, int off) const { return d_.data() + static_cast<std::size_t>(page) * P_ + off; }
  void error(const std::string& s) { r_.errors.push_back(s); }
  void warn(const std::string& s) { r_.warnings.push_back(s); }
  static std::string pg(int p) { return "page " + std::to_string(p); }

  // The generation stands in the first and the last word of the page, so a header written only in
  // part is recognised when the two differ.
  bool header_valid(int slot) const {
    int g = w(slot, 0);
    return g >= 1 && g <= 3 && w(slot, P_ - 2) == g;
  }

  // Parses an entry list of `page` ending before `limit`; false when malformed.
  struct Entry {
    int child;
    Key key;
  };
  // `limit` is the page end for an index page, but the start of the free-page stack for the
  // header. The terminating zero word must fit below it too. After a false return `out` may hold
  // the entries parsed so far, and callers drop them.
  bool entries(int page, int limit, std::vector<Entry>& out, const std::string& where) {
    int o = 2;
    for (;;) {
      if (o + 2 > limit) {
        error(where + ": entry list runs past its space");
        return false;
      }
      // A negative child passes here and is reported later by claim, which knows the valid page
      // range.
      int child = w(page, o);
      if (child == 0) return true;
      if (o + 3 > limit) {
        error(where + ": entry list runs past its space");
        return false;
      }
      Entry e{child, {}};
      int k = b(page, o + 2);
      if (k > 32) {
        error(where + ": entry key length " + std::to_string(k) + " above 32");
        return false;
      }
      if (o + 3 + k > limit) {
        error(where + ": entry list runs past its space");
        return false;
      }
      e.key.len = k;
      e.key.top = k == 0;
      std::memcpy(e.key.bytes, at(page, o + 3), static_cast<std::size_t>(k));
      out.push_back(e);
      // Entries start at even offsets: a 5-byte key fills 8 bytes exactly, while a 6-byte key
      // fills 9 and is padded to 10.
      o += (3 + k + 1) & ~1;
    }
  }

  template <class Name>
  bool claim(int page, const Name& name) {
    // Pages 0 to 2 are page 0 and the headers, so no entry may name them. Since a page can be
    // claimed once only, a loop or a shared page ends the descent instead of being walked again.
    // `name` is a callable so that its text is built only when there is an error to report.
    if (page < 3 || page >= r_.page_count) {
      std::string what = name();
      error(what + " names " + pg(page) + ", outside 3.." + std::to_string(r_.page_count - 1));
      return false;
    }
    if (use_[static_cast<std::size_t>(page)]) {
      error(name() + " names " + pg(page) + ", which is already in use");
      return false;
    }
    use_[static_cast<std::size_t>(page)] = 1;
    return true;
  }

  // The entries of a list must rise strictly; only the very last entry of the file is empty.
  void check_order(const std::vector<Entry>& es, const Key& lo, bool has_lo, const Key& hi,
                   bool file_end, const std::string& where) {
    // The lower bound is exclusive and the upper one inclusive: between "B" and "D", the keys "C"
    // and "D" pass and "B" fails. Only the first key needs the test against `lo`, because the
    // others must rise above it.
    for (std::size_t i = 0; i < es.size(); ++i) {
      const Key& k = es[i].key;
      bool last = i + 1 == es.size();
      if (k.top && !(last && file_end)) error(where + ": empty key before the end of the file");
      if (i > 0 && compare(es[i - 1].key, k) >= 0) error(where + ": entry keys out of order at " + show(k));
      if (i == 0 && has_lo && compare(k, lo) <= 0) error(where + ": key " + show(k) + " not above " + show(lo));
      if (compare(k, hi) > 0) error(where + ": key " + show(k) + " above its bound " + show(hi));
    }
  }

  void check_header(int slot) {
    int n = w(slot, P_ - 6), count = w(slot, P_ - 4);
    r_.page_count = count;
    // Three words close the header: free-page count, page count and generation. With the 2-byte
    // word at the start and the terminator of the root list that makes 10 bytes, so a 512-byte
    // page can name at most 251 free pages.
    if (n < 0 || 2 * n + 6 + 4 > P_) return error("header: free-page count " + std::to_string(n) + " does not fit");
    // The smallest tree needs page 0, two headers, one index page and one leaf.
    if (count < 5) return error("header: page count " + std::to_string(count) + " below 5");
    std::size_t need = static_cast<std::size_t>(count) * P_;
    // From here on, any page number below `count` can be read without a further size test, which
    // claim and the walk depend on.
    if (d_.size() < need) return error("file has " + std::to_string(d_.size()) + " bytes, shorter than its " + std::to_string(count) + " pages");
    if (d_.size() > need) warn(std::to_string(d_.size() - need) + " bytes beyond the page count");
    use_.assign(static_cast<std::size_t>(count), 0);
    std::vector<Entry> roots;
    // The stack lies directly below the three closing words. With 512-byte pages and 10 free pages
    // it starts at 512 - 6 - 20 = 486, where the root list must have ended.
    int limit = P_ - 6 - 2 * n;
    if (!entries(slot, limit, roots, "root list")) return;
    if (roots.empty()) return error("root list is empty");
    Key none{};
    Key top{};
    top.top = true;
    if (!roots.back().key.top) error("root list: last entry has a key, not the empty key");
    check_order(roots, none, false, top, true, "root list");
    for (std::size_t i = 0; i < roots.size(); ++i) {
      // A root entry's key is the highest its index page may hold, so the key before it is the
      // exclusive lower bound. The first entry has none, and `none` only fills the argument.
      const Key& lo = i ? roots[i - 1].key : none;
      check_index(roots[i].child, lo, i > 0, roots[i].key, i + 1 == roots.size());
    }
    // Free-page stack.
    std::vector<u8> seen(static_cast<std::size_t>(count), 0);
    for (int i = 0; i < n; ++i) {
      int v = w(slot, limit + 2 * i);
      // A negative number still names a page, by its absolute value, so it goes through the same
      // range and duplicate tests.
      if (v < 0) {
        warn("free-page stack: " + pg(-v) + " freed by a change still held");
        v = -v;
      }
      if (v < 3 || v >= count) {
        error("free-page stack names " + pg(v) + ", outside the file");
        continue;
      }
      if (seen[static_cast<std::size_t>(v)]) error("free-page stack names " + pg(v) + " twice");
      seen[static_cast<std::size_t>(v)] = 1;
      // This works only after the tree walk, when use_ holds the pages that were reached.
      if (use_[static_cast<std::size_t>(v)]) error(pg(v) + " is both in use and free");
      ++r_.free_pages;
    }
    // A page that neither the tree nor the stack names is free all the same: a file that shrank
    // further than its stack can name leaves such pages, and the engine takes them up at its
    // first allocation after an open, before the file grows.
    for (int p = 3; p < count; ++p) {
      if (!use_[static_cast<std::size_t>(p)] && !seen[static_cast<std::size_t>(p)]) ++r_.unlisted_free_pages;
    }
    r_.free_pages += r_.unlisted_free_pages;
    // Filled only when the check gets this far; after an earlier return it keeps its initial
    // state. Pages 0 to 2 are never claimed and so read as not in use.
    r_.in_use.assign(use_.begin(), use_.end());
  }

  void check_index(int page, const Key& lo, bool has_lo, const Key& hi, bool last_index) {
    std::string where = "index " + pg(page);
    if (!claim(page, [&] { return "root entry " + show(hi); })) return;
    ++r_.index_pages;
    if (w(page, 0) != 0) return error(where + ": word 0 is not 0");
    std::vector<Entry> es;
    if (!entries(page, P_, es, where)) return;
    if (es.empty()) return error(where + ": no entries");
    // The root entry repeats the last key of its index page, so the two must be equal, not just in
    // order.
    if (compare(es.back().key, hi) != 0) error(where + ": last key " + show(es.back().key) + " differs from its root entry " + show(hi));
    check_order(es, lo, has_lo, hi, last_index, where);
    // Bounds narrow on the way down: if the page covers keys above "A" and its entries are "C" and
    // "F", the first child gets above "A" up to "C", the second above "C" up to "F". Only the last
    // entry of the last index page leads to the last leaf.
    for (std::size_t i = 0; i < es.size(); ++i) {
      const Key& elo = i ? es[i - 1].key : lo;
      bool ehas = i > 0 || has_lo;
      check_child(es[i].child, elo, ehas, es[i].key, last_index && i + 1 == es.size());
    }
  }

  void check_child(int page, const Key& lo, bool has_lo, const Key& hi, bool last_leaf) {
    if (!claim(page, [&] { return "index entry " + show(hi); })) return;
    // Word 0 tells the two kinds of child apart. It is 0 in a leaf and the next page number in a
    // chain head, which always has a successor because a chain record is too long for one page.
    if (w(page, 0) != 0) return check_chain(page, lo, has_lo, hi, last_leaf);
    const std::string where = "leaf " + pg(page);
    ++r_.leaves;
    int o = 2;
    Key prev{};
    bool have_prev = false;
    for (;;) {
      if (o + 2 > P_) return error(where + ": records run past the page");
      int len = w(page, o);
      if (len == 0) break;
      // The largest leaf record fills a page alone: at 512 bytes, 2 for word 0, 4 for the two
      // lengths, 504 for the record and 2 for the terminator.
      if (len < 0 || len > P_ - 8) return error(where + ": record length " + std::to_string(len) + " out of 1.." + std::to_string(P_ - 8));
      if (o + 4 > P_) return error(where + ": records run past the page");
      int k = w(page, o + 2);
      // The key is the first k bytes of the record itself, so it cannot be longer than the record.
      if (k < 1 || k > 32 || k > len) return error(where + ": key length " + std::to_string(k) + " invalid for length " + std::to_string(len));
      int size = (4 + len + 1) & ~1;
      if (o + size + 2 > P_) return error(where + ": records run past the page");
      Key key{};
      key.len = k;
      std::memcpy(key.bytes, at(page, o + 4), static_cast<std::size_t>(k));
      if (have_prev && compare(prev, key) >= 0) error(where + ": keys out of order at " + show(key));
      if (!have_prev && has_lo && compare(key, lo) <= 0) error(where + ": key " + show(key) + " not above " + show(lo));
      if (compare(key, hi) > 0) error(where + ": key " + show(key) + " above its bound " + show(hi));
      prev = key;
      have_prev = true;
      ++r_.records;
      o += size;
    }
    // The last leaf may be empty, since a file without records still needs one leaf under its top
    // key.
    if (!have_prev && !last_leaf) error(where + ": empty leaf that is not the last");
  }

  // Every page of a chain starts with three words: next page, record length and key length. The
  // key follows in the head, at offset 6, as the start of the record. The caller has already
  // claimed the head.
  void check_chain(int head, const Key& lo, bool has_lo, const Key& hi, bool last_leaf) {
    std::string where = "chain at " + pg(head);
    int len = w(head, 2), k = w(head, 4);
    if (last_leaf) error(where + ": a chain stands where the last leaf must be");
    // A record that would fit in a leaf must not be a chain, so the lower limit is exactly where
    // the leaf limit ends. The upper one equals kKfMaxRecord.
    if (len <= P_ - 8 || len > 32000) return error(where + ": record length " + std::to_string(len) + " not a chain record");
    if (k < 1 || k > 32 || k > len) return error(where + ": key length " + std::to_string(k) + " invalid");
    Key key{};
    key.len = k;
    std::memcpy(key.bytes, at(head, 6), static_cast<std::size_t>(k));
    if (has_lo && compare(key, lo) <= 0) error(where + ": key " + show(key) + " not above " + show(lo));
    if (compare(key, hi) > 0) error(where + ": key " + show(key) + " above its bound " + show(hi));
    ++r_.records;
    const int piece = P_ - 8;
    int page = head, done = 0;
    for (;;) {
      ++r_.chain_pages;
      if (w(page, 2) != len || w(page, 4) != k) error(where + ": " + pg(page) + " disagrees on the record length");
      // With 512-byte pages a piece is 504 bytes, so a 1200-byte record takes 504 + 504 + 192 and
      // must end on its third page.
      done += len - done < piece ? len - done : piece;
      int next = w(page, 0);
      if (done == len) {
        if (next != 0) error(where + ": continues past the end of its record");
        return;
      }
      if (next == 0) return error(where + ": ends before its record is complete");
      // Claiming each further page stops a chain that links back to itself or into another part of
      // the tree.
      if (!claim(next, [&] { return where; })) return;
      page = next;
    }
  }

  const std::vector<u8>& d_;
  KfCheckResult& r_;
  int P_ = 0;
  std::vector<u8> use_;
};

}  // namespace

KfCheckResult kf_check_file(const std::string& host_path) {
  KfCheckResult r;
  // Only a regular file can be a keyed file; a device such as /dev/zero would never end.
  struct stat st;
  // If stat fails, the open below fails as a rule too and reports the path.
  if (::stat(host_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    r.errors.push_back(host_path + " is not a regular file");
    return r;
  }
  std::FILE* in = std::fopen(host_path.c_str(), "rb");
  if (!in) {
    r.errors.push_back("cannot open " + host_path);
    return r;
  }
  std::vector<u8> data;
  u8 chunk[65536];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
    data.insert(data.end(), chunk, chunk + n);
  }
  std::fclose(in);
  // The checker writes its findings straight into `r`, so there is no status to pass on; callers
  // look at the error and warning lists.
  Checker(data, r).run();
  return r;
}
