/*
 * These tests drive a stack file of saved program states byte by byte, through real files in a
 * temporary directory that belongs to one test. The fixture empties the shared pst_state() and
 * points it at that file; most tests then write a 104-byte zero header, push blocks, pop them and
 * compare the raw bytes left on disk. The death tests let a child process end itself while the
 * parent checks the exit code, the message and often the file left behind. The StateBlock tests
 * build and read back a block in memory, without a file.
 */
#include "records/state_stack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct StackTest : ::testing::Test {
  fs::path dir;
  std::string path;
  void SetUp() override {
    // Named by the test alone: a death test's child runs the test again from the start and
    // must find the same file.
    dir = fs::temp_directory_path() /
          ("kvstack_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A death test's child passes through here as well, so it clears the parent's files and the
    // test body has to write them again before its exit statement.
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / "kvstack.tmp").string();
    // The reset comes before the path is set, because assigning a fresh PstState afterwards would
    // wipe stack_path.
    pst_state() = PstState{};
    pst_state().stack_path = path;
  }
  void TearDown() override { fs::remove_all(dir); }

  Bytes file() const {
    // A missing file reads as an empty vector, just like a file of zero length, so tests that must
    // tell the two apart ask fs::exists.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void write(const Bytes& b) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
};

Bytes block_of(std::size_t n, std::uint8_t fill) { return Bytes(n, fill); }

// Reads a signed 16-bit value, low byte first: FB FF gives -5. There is no bounds check, so at + 1
// must lie inside b.
std::int16_t word(const Bytes& b, std::size_t at) {
  return static_cast<std::int16_t>(b[at] | (b[at + 1] << 8));
}

TEST_F(StackTest, MissingFileIsCreatedEmpty) {
  PstPopped p;
  ASSERT_EQ(pst_pop_file(path, kProgDesk, p), PstResult::Ok);
  EXPECT_EQ(p.resume_flag, '0');
  EXPECT_EQ(p.top_id, 0);
  EXPECT_EQ(file(), Bytes(104, 0));
}

TEST_F(StackTest, HeaderAndBlocksAreLaidOutBackToBack) {
  write(Bytes(104, 0));
  ASSERT_EQ(pst_push_file(path, 'H', block_of(3, 0x11).data(), 3), PstResult::Ok);
  ASSERT_EQ(pst_push_file(path, 'B', block_of(5, 0x22).data(), 5), PstResult::Ok);
  Bytes f = file();
  ASSERT_EQ(f.size(), 104u + 3 + 5);
  Bytes head(f.begin(), f.begin() + 14);
  // The count fills bytes 0 and 1, and the entries start at byte 6 with four bytes each: program
  // id, a zero, then the block size with its low byte first. Here that is 2 entries, 'H' with 3
  // bytes and 'B' with 5.
  EXPECT_EQ(head, (Bytes{2, 0, 0, 0, 0, 0, 'H', 0, 3, 0, 'B', 0, 5, 0}));
  EXPECT_EQ(Bytes(f.begin() + 104, f.begin() + 107), block_of(3, 0x11));
  EXPECT_EQ(Bytes(f.begin() + 107, f.end()), block_of(5, 0x22));
}

TEST_F(StackTest, OwnEntryIsTakenOffAndTheFileKeepsItsLength) {
  write(Bytes(104, 0));
  ASSERT_EQ(pst_push_file(path, 'H', block_of(7, 1).data(), 7), PstResult::Ok);
  ASSERT_EQ(pst_push_file(path, 'B', block_of(9, 2).data(), 9), PstResult::Ok);
  std::size_t length = file().size();
  PstPopped p;
  ASSERT_EQ(pst_pop_file(path, kProgDesk, p), PstResult::Ok);
  EXPECT_EQ(p.resume_flag, '1');
  EXPECT_EQ(p.top_id, 'B');
  EXPECT_EQ(p.size, 9);
  EXPECT_EQ(p.block, block_of(9, 2));
  EXPECT_EQ(file().size(), length);
  EXPECT_EQ(word(file(), 0), 1);

  // The next push writes where the popped block began.
  ASSERT_EQ(pst_push_file(path, 'B', block_of(4, 3).data(), 4), PstResult::Ok);
  // The file is 104 + 7 + 9 = 120 bytes long. With the 9-byte block popped, the next one starts at
  // 104 + 7 = 111 and its 4 bytes end at 115, which leaves five bytes of the old block.
  Bytes f = file();
  EXPECT_EQ(f.size(), length);
  EXPECT_EQ(Bytes(f.begin() + 111, f.begin() + 115), block_of(4, 3));
  EXPECT_EQ(Bytes(f.begin() + 115, f.end()), block_of(5, 2));  // old bytes, beyond the count
}

TEST_F(StackTest, AnotherProgramsEntryStays) {
  write(Bytes(104, 0));
  ASSERT_EQ(pst_push_file(path, 'H', block_of(6, 5).data(), 6), PstResult::Ok);
  Bytes before = file();
  PstPopped p;
  // The top entry belongs to 'H', not to the desk. The pop still hands out its id and block, but
  // the resume flag stays '0' and the count on disk is not lowered.
  ASSERT_EQ(pst_pop_file(path, kProgDesk, p), PstResult::Ok);
  EXPECT_EQ(p.resume_flag, '0');
  EXPECT_EQ(p.top_id, 'H');
  EXPECT_EQ(p.block, block_of(6, 5));
  EXPECT_EQ(file(), before);
}

TEST_F(StackTest, FullStackRefusesAndChangesNothing) {
  write(Bytes(104, 0));
  for (int i = 0; i < kStackEntries; ++i) {
    ASSERT_EQ(pst_push_file(path, 'H', block_of(2, 0).data(), 2), PstResult::Ok);
  }
  Bytes before = file();
  EXPECT_EQ(pst_push_file(path, 'B', block_of(2, 0).data(), 2), PstResult::Full);
  EXPECT_EQ(file(), before);
  bool failed = false;
  // On a full stack pst_push_state reports through its flag and returns, unlike the push without a
  // stack file further down, which ends the process.
  pst_push_state('B', block_of(2, 0).data(), 2, failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(file(), before);
}

// Files that are not a stack of this suite, or lost their end.
Bytes damaged(int which) {
  Bytes h(104, 0);
  // Stores v low byte first, as the header does; the masks turn -1 into FF FF and -5 into FB FF.
  auto set = [&](std::size_t at, int v) {
    h[at] = static_cast<std::uint8_t>(v & 0xFF);
    h[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  };
  switch (which) {
    case 0: return Bytes(50, 0);             // short header
    case 1: set(0, -1); return h;             // negative count
    case 2: set(0, 25); return h;             // count beyond the header
    case 3: set(0, 1); set(6, 'B'); set(8, -5); return h;  // negative size
    // The entry claims 700 bytes, so the file would have to be 804 bytes long, but it ends at 204.
    case 4: {                                  // block cut short
      set(0, 1); set(6, 'B'); set(8, 700);
      h.resize(104 + 100, 0);
      return h;
    }
    default: {                                 // text where the header should be
      // The first two letters, 't' and 'h', read as the count 0x6874, or 26740, far more than the
      // header has room for.
      std::string s = "this is not a stack file at all, it only happens to have the name: ";
      s.resize(200, '!');
      return Bytes(s.begin(), s.end());
    }
  }
}

TEST_F(StackTest, DamagedFilesAreRefused) {
  // The bound has to follow the cases of damaged(): 5 reaches its default branch, and a new case
  // needs a higher bound to be tested.
  for (int which = 0; which <= 5; ++which) {
    write(damaged(which));
    Bytes before = file();
    PstPopped p;
    EXPECT_EQ(pst_pop_file(path, kProgDesk, p), PstResult::Damaged) << which;
    EXPECT_EQ(p.resume_flag, '0');
    EXPECT_TRUE(p.block.empty());
    EXPECT_EQ(pst_push_file(path, 'B', "x", 1), PstResult::Damaged) << which;
    EXPECT_EQ(file(), before) << which;
  }
}

TEST_F(StackTest, EmptyFileStartsANewStack) {
  // Zero length counts as a new stack, whereas the 50-byte header in damaged(0) is refused.
  write(Bytes{});
  PstPopped p;
  ASSERT_EQ(pst_pop_file(path, kProgDesk, p), PstResult::Ok);
  EXPECT_EQ(p.top_id, 0);
  EXPECT_EQ(file(), Bytes(104, 0));
}

using StackDeathTest = StackTest;

TEST_F(StackDeathTest, PoppingADamagedFileEndsTheProgramAndSetsTheFileAside) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  write(damaged(4));
  const Bytes bad = file();
  char resume = 0;
  std::int16_t top = 0, size = 0;
  // The expected code is 4000 cut to its low eight bits, 4000 - 15 * 256 = 160. The message is a
  // regular expression, hence the escaped brackets. The child exits inside the statement and does
  // not reach TearDown, so the parent can examine the renamed file afterwards.
  EXPECT_EXIT(pst_pop_state(kProgDesk, resume, top, size), ::testing::ExitedWithCode(4000 & 0xFF),
              "\\(4500\\) KARVEN INTERNAL STACK ERROR\nThe state stack kvstack.tmp is damaged. It was kept as "
              "kvstack.001; the next start begins with a new stack.");
  // Kept whole under the new name; the next start finds no stack and begins a new one.
  EXPECT_FALSE(fs::exists(path));
  std::ifstream in(dir / "kvstack.001", std::ios::binary);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), bad);
  PstPopped p;
  EXPECT_EQ(pst_pop_file(path, kProgDesk, p), PstResult::Ok);
  EXPECT_EQ(file(), Bytes(104, 0));
}

TEST_F(StackTest, SettingAsideNeverWritesOverAKeptFile) {
  std::ofstream(dir / "kvstack.001") << "kept before";
  write(damaged(4));
  const Bytes bad = file();
  EXPECT_EQ(pst_set_aside(path), "kvstack.002");
  EXPECT_FALSE(fs::exists(path));
  std::ifstream one(dir / "kvstack.001"), two(dir / "kvstack.002", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(one), {}), "kept before");
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(two), {}), bad);
  // Nothing left to move: nothing is claimed.
  EXPECT_EQ(pst_set_aside(path), "");
}

TEST_F(StackDeathTest, PushWithoutAStackFileEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  bool failed = false;
  // SetUp makes the directory but no stack file. A pop would create one; a push treats its absence
  // as fatal.
  EXPECT_EXIT(pst_push_state(kProgDesk, "x", 1, failed), ::testing::ExitedWithCode(160),
              "\\(4510\\) KARVEN STACK ERROR");
}

// A desk state with three marked routes and some of each map list.
struct SampleState {
  ProgramContext ctx;
  ProgramStateRecord rec{};
  Bytes ids{'R', '0', '0', '0', '0', '1', 'R', '0', '0', '0', '0', '2', 'R', '0', '0', '0', '0', '3'};
  Bytes roads = Bytes(80, 'r');       // two labels in list 1
  Bytes highlights = Bytes(20, 'h');  // one
  Bytes labels = Bytes(48, 'l');      // two
  Bytes overlay = Bytes(18, 'o');     // three
  PstListView list;
  PstMapState map;
  // The list and map refer to the byte vectors declared above them, so those must stay alive and
  // keep their size while a block is built. The vector lengths also set the counts that are
  // packed: 18 id bytes are three ids of 6, and 80 road bytes are two labels of 40.
  SampleState() {
    std::memcpy(ctx.env_name, "DEPOT1  ", 8);
    std::memcpy(ctx.route_name, "WEEK1   ", 8);
    std::strcpy(ctx.env_dir, "C:\\DATA\\");
    std::strcpy(ctx.deflib_path, "D:\\KVDEF.LIB");
    std::memcpy(ctx.version, "10.0*09/29/95*", 14);  // exactly fills its 14 bytes, no terminator
    ctx.status = 2008;
    ctx.request = 7;
    ctx.write_flags[0] = 1;
    ctx.write_flags[5] = 1;
    ctx.auto_attach = 1;
    ctx.edition = 'S';
    list.kind = 'r';
    list.key = "R00002";
    list.key_len = 6;
    list.id_len = 6;
    list.mode = 1;
    list.ids = ids;
    list.ids_capacity = 600;
    map.view[0] = 1000;
    map.reset_view[3] = -5;
    map.cursor_x = 320;
    map.cursor_y = 200;
    map.road_labels[0] = roads;
    map.highlights = highlights;
    map.map_labels = labels;
    map.overlay = overlay;
    map.layer_flags[0] = 1;
    map.layer_flags[55] = 9;
  }
};

TEST(StateBlock, BuildPlacesEveryPartAndReadsBack) {
  SampleState s;
  pst_pack_environment_names(s.rec, s.ctx);
  s.rec.owner = kProgDesk;
  s.rec.next_program = kProgReports;
  pst_pack_file_descriptor(s.rec, s.list);
  pst_pack_map_state(s.rec, s.map, 640, 480);
  EXPECT_EQ(s.rec.cursor_y, 220);
  Bytes block;
  ASSERT_TRUE(pst_build_state_block(block, s.rec, s.list, s.map));
  // The 708 fixed bytes are the 652-byte record in front and the 56 layer flags at the end, with
  // the lists between them. The sum is 892, so the flags start at 836 and layer_flags[55] is the
  // last byte.
  ASSERT_EQ(block.size(), 708u + 18 + 80 + 20 + 48 + 18);
  EXPECT_EQ(Bytes(block.begin() + 652, block.begin() + 670), s.ids);  // right behind the record
  // The id list is counted in bytes, 18 for three ids, while the label, highlight and overlay
  // counts below are numbers of items.
  EXPECT_EQ(word(block, 524), 18);
  EXPECT_EQ(word(block, 584), 2);
  EXPECT_EQ(word(block, 590), 1);
  EXPECT_EQ(word(block, 610), 2);
  EXPECT_EQ(word(block, 614), 3);
  EXPECT_EQ(word(block, 600), 640);
  EXPECT_EQ(block.back(), 9);

  PstBlockLayout lay;
  ASSERT_TRUE(pst_block_layout(block, lay));
  EXPECT_EQ(lay.ids, 652u);
  EXPECT_EQ(lay.road_labels[0], 670u);
  EXPECT_EQ(lay.road_labels_size[0], 80u);
  EXPECT_EQ(lay.highlights, 750u);
  EXPECT_EQ(lay.map_labels, 770u);
  EXPECT_EQ(lay.overlay, 818u);
  EXPECT_EQ(lay.layer_flags, 836u);

  // Every part must match its count; a block cut or padded no longer reads.
  EXPECT_FALSE(pst_block_layout(std::span(block).first(block.size() - 1), lay));
  Bytes longer = block;
  longer.push_back(0);
  EXPECT_FALSE(pst_block_layout(longer, lay));
  PstMapState wrong = s.map;
  // The record still counts three overlay items, but 12 bytes hold two, so the build must refuse.
  wrong.overlay = std::span(s.overlay).first(12);
  EXPECT_FALSE(pst_build_state_block(block, s.rec, s.list, wrong));

  ProgramContext back;
  ProgramStateRecord rec;
  // This reads the block that was passed to the refused build just above, so it relies on a
  // refusal leaving a complete record in it.
  std::memcpy(&rec, block.data(), sizeof rec);
  app_restore_saved_state(rec, back);
  EXPECT_EQ(std::memcmp(back.env_name, "DEPOT1  ", 8), 0);
  EXPECT_STREQ(back.env_dir, "C:\\DATA\\");
  EXPECT_EQ(std::memcmp(back.version, "10.0*09/29/95*", 14), 0);
  EXPECT_EQ(back.status, 2008);
  EXPECT_EQ(back.request, 7);
  EXPECT_EQ(back.write_flags[5], 1);
  EXPECT_EQ(back.edition, 'S');
  EXPECT_EQ(back.auto_attach, 1);
}

TEST(StateBlock, TooLargeForAStackEntryIsRefused) {
  SampleState s;
  // The id list is sized to bring the whole block to 32768 bytes, one more than a signed 16-bit
  // entry size can hold.
  Bytes ids(32767 - 708 + 1 - 80 - 20 - 48 - 18, 'x');
  s.list.ids = ids;
  pst_pack_file_descriptor(s.rec, s.list);
  pst_pack_map_state(s.rec, s.map, 640, 480);
  Bytes block;
  EXPECT_FALSE(pst_build_state_block(block, s.rec, s.list, s.map));
}

TEST_F(StackDeathTest, SwitchPushesTheBlockAndEndsWithTheNextProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  write(Bytes(104, 0));
  SampleState s;
  // The exit code 72 is the letter 'H', the id of the next program. Packing happens in the child,
  // so the parent's s.rec stays unpacked and the checks below read the record from the file.
  EXPECT_EXIT(pst_switch_program(kProgRouter, 0, 0, s.ctx, s.rec, s.list, s.map, 640, 480),
              ::testing::ExitedWithCode(72), "");
  PstPopped p;
  ASSERT_EQ(pst_pop_file(path, kProgDesk, p), PstResult::Ok);
  ASSERT_EQ(p.resume_flag, '1');
  PstBlockLayout lay;
  ASSERT_TRUE(pst_block_layout(p.block, lay));
  ProgramStateRecord rec;
  std::memcpy(&rec, p.block.data(), sizeof rec);
  EXPECT_EQ(rec.owner, 'B');
  EXPECT_EQ(rec.next_program, 'H');
  EXPECT_EQ(rec.cursor_y, 220);
  EXPECT_EQ(rec.block_flag, '0');
  EXPECT_EQ(rec.list_kind, 'r');
  EXPECT_EQ(std::memcmp(rec.list_key, "R00002", 6), 0);
}

TEST_F(StackDeathTest, ResumeRefusesABlockThatIsNoStateBlock) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  write(Bytes(104, 0));
  // The stack file itself is valid and the entry is the desk's own, so the pop succeeds; the
  // refusal comes from the 9 bytes being far too few for a state block.
  ASSERT_EQ(pst_push_file(path, kProgDesk, "too short", 9), PstResult::Ok);
  ProgramContext ctx;
  ProgramStateRecord rec;
  EXPECT_EXIT(pst_take_desk_state(ctx, rec), ::testing::ExitedWithCode(160),
              "\\(4500\\) KARVEN INTERNAL STACK ERROR");
}

TEST_F(StackTest, ResumeRestoresTheContext) {
  write(Bytes(104, 0));
  ProgramContext ctx;
  ProgramStateRecord rec;
  EXPECT_EQ(pst_take_desk_state(ctx, rec), '0');  // empty stack: a fresh start

  SampleState s;
  pst_pack_environment_names(s.rec, s.ctx);
  s.rec.owner = kProgDesk;
  pst_pack_file_descriptor(s.rec, s.list);
  pst_pack_map_state(s.rec, s.map, 640, 480);
  Bytes block;
  ASSERT_TRUE(pst_build_state_block(block, s.rec, s.list, s.map));
  ASSERT_EQ(pst_push_file(path, kProgDesk, block.data(), static_cast<std::int16_t>(block.size())),
            PstResult::Ok);
  EXPECT_EQ(pst_take_desk_state(ctx, rec), '1');
  EXPECT_EQ(std::memcmp(ctx.env_name, "DEPOT1  ", 8), 0);
  EXPECT_EQ(ctx.status, 2008);
  EXPECT_EQ(rec.cursor_y, 220);
  // The popped block stays in the shared state after the resume, while the count on disk has
  // already dropped to 0.
  EXPECT_EQ(pst_state().popped.block, block);
  EXPECT_EQ(word(file(), 0), 0);
}

TEST_F(StackDeathTest, SwitchOnAFullStackEndsFatally) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  write(Bytes(104, 0));
  for (int i = 0; i < kStackEntries; ++i) pst_push_file(path, 'H', "ab", 2);
  Bytes before = file();
  SampleState s;
  // The switch cannot go on without saving its state, so a full stack becomes fatal here, and the
  // entries already stored must survive unchanged.
  EXPECT_EXIT(pst_switch_program(kProgRouter, 0, 0, s.ctx, s.rec, s.list, s.map, 640, 480),
              ::testing::ExitedWithCode(160), "\\(4520\\) KARVEN INTERNAL STACK ERROR");
  EXPECT_EQ(file(), before);
}

}  // namespace
