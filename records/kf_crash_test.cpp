// Crash consistency: for every commit of a sequence that exercises inserts, replacements,
// erases, chains, leaf and index splits, growth and a held group, each single write of the
// commit is made to fail or to tear, as if the program died there. The file must then open,
// pass the full check, and hold exactly the state of the last completed commit; and the same
// change must then go through on the recovered file.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "records/kf.h"
#include "records/kf_check.h"
#include "records/kf_io.h"
#include "records/kf_test_util.h"

namespace {

using kftest::Bytes;
using Model = std::map<std::string, std::string>;

struct Change {
  char kind;  // 'w' write, 'e' erase
  std::string key;
  std::size_t len;
};
using Op = std::vector<Change>;  // more than one change: a held group, one commit

std::string record_for(const std::string& key, std::size_t len, unsigned salt) {
  std::string r = key;
  for (std::size_t i = r.size(); i < len; ++i) r.push_back(static_cast<char>('a' + (i * 7 + salt) % 26));
  return r;
}

std::string key_of(unsigned n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "K%08u", n);
  return buf;  // 9 bytes
}

std::vector<Op> make_sequence() {
  std::vector<Op> ops;
  std::mt19937 rng(42);
  std::vector<unsigned> order;
  for (unsigned i = 0; i < 110; ++i) order.push_back(i * 13 % 110);
  // Inserts in mixed order: leaves fill and split; over 42 leaves split the first index page.
  for (unsigned n : order) ops.push_back({{'w', key_of(n * 10), 200 + rng() % 40}});
  // Chains: one before the first record, one in the middle, one at the end.
  ops.push_back({{'w', key_of(5), 1300}});
  ops.push_back({{'w', key_of(555), 505}});
  ops.push_back({{'w', key_of(99999), 2600}});
  // Replacements that change size, a chain replaced by a short record and back.
  ops.push_back({{'w', key_of(100), 30}});
  ops.push_back({{'w', key_of(200), 480}});
  ops.push_back({{'w', key_of(5), 40}});
  ops.push_back({{'w', key_of(555), 900}});
  // Erases: a leaf's records, a chain, a missing key is not part of a commit.
  for (unsigned n : {10u, 20u, 30u, 40u, 0u}) ops.push_back({{'e', key_of(n * 10), 0}});
  ops.push_back({{'e', key_of(99999), 0}});
  // A held group: several changes, one commit.
  ops.push_back({{'w', key_of(1), 100}, {'w', key_of(2), 700}, {'e', key_of(1080), 0}, {'w', key_of(3), 220}});
  // Erase down a run of leaves so index entries and a root entry go.
  for (unsigned n = 50; n < 95; ++n) ops.push_back({{'e', key_of(n * 10), 0}});
  return ops;
}

// Applies one operation; true when every call succeeded.
bool apply(KeyedFile* f, const Op& op, unsigned salt) {
  bool held = op.size() > 1;
  bool ok = true;
  if (held) ok = kf_update(f, 'h') == 0;
  for (const auto& c : op) {
    if (!ok) break;
    if (c.kind == 'w') {
      std::string r = record_for(c.key, c.len, salt);
      ok = kf_write(f, r.data(), 9, static_cast<int>(r.size())) == 0;
    } else {
      ok = kf_erase(f, c.key.data(), 9) == 0;
    }
  }
  if (held) ok = kf_update(f, ok ? 'r' : 'd') == 0 && ok;
  return ok;
}

void apply_model(Model& m, const Op& op, unsigned salt) {
  for (const auto& c : op) {
    if (c.kind == 'w') {
      m[c.key] = record_for(c.key, c.len, salt);
    } else {
      m.erase(c.key);
    }
  }
}

Model contents(const std::string& file) {
  Model m;
  KeyedFile* f = kf_open_host(file.c_str(), kKfReadOnly);
  if (!f) {
    ADD_FAILURE() << "cannot open " << file;
    return m;
  }
  std::string buf(kKfMaxRecord, '\0');
  for (int n = kf_read(f, buf.data(), buf.size(), 0, 0); n > 0;
       n = kf_next(f, buf.data(), buf.size(), 0)) {
    m[buf.substr(0, 9)] = buf.substr(0, static_cast<std::size_t>(n));
  }
  kf_close(f);
  return m;
}

class KfCrash : public kftest::KfDir {};

TEST_F(KfCrash, EveryWriteOfEveryCommitCanFail) {
  const int P = 512;
  const std::string file = path("C.KF");
  const std::vector<Op> ops = make_sequence();
  ASSERT_EQ(kf_create_host(file.c_str(), P, 4), 0);

  // The sequence straight through on one handle, keeping the file after every commit.
  std::vector<Bytes> snapshot{kftest::slurp(file)};
  std::vector<Model> models{Model{}};
  KeyedFile* f = kf_open_host(file.c_str(), kKfNormal);
  ASSERT_NE(f, nullptr);
  for (std::size_t k = 0; k < ops.size(); ++k) {
    ASSERT_TRUE(apply(f, ops[k], static_cast<unsigned>(k))) << "op " << k;
    snapshot.push_back(kftest::slurp(file));
    Model m = models.back();
    apply_model(m, ops[k], static_cast<unsigned>(k));
    models.push_back(m);
  }
  ASSERT_EQ(kf_close(f), 0);
  ASSERT_EQ(contents(file), models.back());
  KfCheckResult end = kf_check_file(file);
  ASSERT_TRUE(end.ok()) << end.errors[0];
  ASSERT_GE(end.index_pages, 2);  // the sequence did split an index page
  ASSERT_GE(end.chain_pages, 2);

  struct Mode {
    kf_io::Fault fault;
    std::size_t tear;
  } modes[] = {{kf_io::Fault::Fail, 0}, {kf_io::Fault::Tear, P / 2},
               {kf_io::Fault::Tear, P - 2}};
  // No commit touched a page of the state before it.
  for (std::size_t k = 0; k < ops.size(); ++k) {
    kftest::spit(file, snapshot[k]);
    KfCheckResult old = kf_check_file(file);
    ASSERT_EQ(kftest::overwritten_page(snapshot[k], snapshot[k + 1], P, old.in_use, old.slot), -1)
        << "op " << k;
  }
  long injected = 0;
  for (std::size_t k = 0; k < ops.size(); ++k) {
    const unsigned salt = static_cast<unsigned>(k);
    // How many writes this commit makes from the previous state.
    kftest::spit(file, snapshot[k]);
    f = kf_open_host(file.c_str(), kKfNormal);
    ASSERT_NE(f, nullptr);
    long before = kf_io::state().writes;
    ASSERT_TRUE(apply(f, ops[k], salt));
    long writes = kf_io::state().writes - before;
    ASSERT_EQ(kf_close(f), 0);
    ASSERT_GE(writes, 1);
    for (long j = 1; j <= writes; ++j) {
      for (const auto& mode : modes) {
        kftest::spit(file, snapshot[k]);
        f = kf_open_host(file.c_str(), kKfNormal);
        ASSERT_NE(f, nullptr);
        kf_io::arm(j, mode.fault, mode.tear);
        bool ok = apply(f, ops[k], salt);
        kf_close(f);
        kf_io::disarm();
        ++injected;
        ASSERT_FALSE(ok) << "op " << k << " write " << j;
        KfCheckResult check = kf_check_file(file);
        ASSERT_TRUE(check.ok()) << "op " << k << " write " << j << ": " << check.errors[0];
        ASSERT_EQ(contents(file), models[k]) << "op " << k << " write " << j;
        // The recovered file takes the same change.
        f = kf_open_host(file.c_str(), kKfNormal);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(apply(f, ops[k], salt)) << "op " << k << " write " << j;
        ASSERT_EQ(kf_close(f), 0);
        ASSERT_EQ(contents(file), models[k + 1]) << "op " << k << " write " << j;
        check = kf_check_file(file);
        ASSERT_TRUE(check.ok()) << "op " << k << " write " << j << ": " << check.errors[0];
      }
    }
  }
  EXPECT_GT(injected, 0);
}

}  // namespace
