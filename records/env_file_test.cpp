/*
 * Runs the environment file code against a temporary directory mounted as DOS drive C, checking
 * what lands in the keyed file as well as what the calls return. The cases follow an environment's
 * life: default header bytes, creation, opening with its version check, switching to another
 * environment and falling back. Later cases cover the conversions between stored records and the
 * forms that edit them. The tests work on the one global env_state(), so each starts from a fresh
 * state and must leave no open handle behind.
 */
#include "records/env_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "process/app_process.h"
#include "records/display_params.h"
#include "records/net_invalidate.h"
#include "records/node_record.h"
#include "records/rec_access.h"

namespace {

struct EnvTest : ::testing::Test {
  dos::testing::TempDir dir;
  void SetUp() override {
    // Drive letters are program-wide, so they are reset before C is pointed at this test's
    // directory; from then on C:\ABC.ENV is the file ABC.ENV inside it.
    dos::reset_drives_from_environment();
    ASSERT_TRUE(dos::set_drive('C', dir.path()));
    env_state() = EnvState{};
  }
  void TearDown() override {
    // The handle has to be closed while env_state() still names it, since the reset below drops
    // the only pointer to it. A test that closes the file itself must set the pointer to null
    // first, or it would be closed twice here.
    if (env_state().file != nullptr) kf_close(env_state().file);
    env_state() = EnvState{};
    net_set_environment_base("");
  }
  // Looks at the host file directly, past the DOS path layer, and gives -1 when it is absent, so
  // one call can check both size and deletion.
  long host_size(const std::string& name) const {
    struct stat st;
    return ::stat((dir.path() + "/" + name).c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
  }
};

// Keys (as text) and lengths of every record of an open keyed file, in key order.
std::vector<std::pair<std::string, int>> records_of(KeyedFile* f) {
  std::vector<std::pair<std::string, int>> out;
  std::vector<char> buf(kKfMaxRecord);
  // A search key of length 0 sorts at or below every stored key, so this read lands on the first
  // record; match length 0 then lets kf_next run through the whole file. The loop ends on 0 at the
  // end of the file and also on -1, so a failed step shows up as missing records.
  std::int16_t n = kf_read(f, buf.data(), buf.size(), 0, 0);
  while (n > 0) {
    // The record does not carry its key length out, so it is inferred from the first byte: 'g' and
    // 's' are taken as one-character keys, anything else as two, such as "ps".
    out.emplace_back(std::string(buf.data(), buf[0] == 'g' || buf[0] == 's' ? 1 : 2), n);
    n = kf_next(f, buf.data(), buf.size(), 0);
  }
  return out;
}

TEST_F(EnvTest, HeaderDefaultsAreByteExact) {
  EnvHeader h;
  // Both buffers start as 0xAA, so a byte the defaults fail to write, or one they write without
  // being expected to, shows up in the final comparison.
  std::memset(&h, 0xAA, sizeof h);
  env_header_defaults(h);
  std::uint8_t want[168];
  std::memset(want, 0xAA, sizeof want);
  auto bytes = [&](int at, const char* text, int n) { std::memcpy(want + at, text, static_cast<std::size_t>(n)); };
  auto byte = [&](int at, int v) { want[at] = static_cast<std::uint8_t>(v); };
  // Words are stored low byte first: 3000 is 0x0BB8, giving B8 at offset 146 and 0B at 147.
  auto word = [&](int at, int v) {
    want[at] = static_cast<std::uint8_t>(v & 0xFF);
    want[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  };
  byte(0, 'g');
  bytes(1, "10.0", 4);
  byte(5, 0);
  word(6, 100);
  std::memset(want + 8, ' ', 32);
  byte(40, 'T');
  byte(41, 0);
  // These 22 words fill offsets 42 to 85. Index 13 falls on 42 + 26 = 68, the start of
  // link_type_speed, so the last nine values, 10 to 55, are the speeds of the link types.
  const int words42[] = {0, 15, 100, 25, 25, 100, 25, 10, 5, 25, 20, 30, 45,
                         10, 20, 25, 30, 35, 40, 45, 50, 55};
  for (int i = 0; i < 22; ++i) word(42 + 2 * i, words42[i]);
  byte(86, 'A');
  for (int at = 87; at <= 90; ++at) byte(at, 0);
  std::memset(want + 91, ' ', 24);
  byte(115, 'Y');
  word(116, 0);
  word(118, 10);
  word(122, 0);
  byte(124, 'C');
  byte(126, 'C');
  word(128, 1);
  word(130, 1);
  word(132, 0);
  word(134, 0);
  word(136, 0);
  word(138, 1);
  byte(140, 0);
  byte(141, 1);
  byte(142, 0);
  byte(143, 'L');
  word(144, 100);
  word(146, 3000);
  byte(148, 'N');
  byte(149, 'N');
  word(150, 0);
  word(152, 0);
  byte(154, 'M');
  byte(155, 'N');
  std::memset(want + 156, ' ', 8);
  // 120-121, 125, 127 and 164-167 are not the defaults' and keep 0xAA.
  EXPECT_EQ(std::memcmp(&h, want, sizeof want), 0);
}

TEST_F(EnvTest, CreateWritesOnlyTheHeaderAndOpenAddsItsRecords) {
  ASSERT_EQ(env_create("C:\\ABC.ENV"), 1);
  // Fifteen pages: the five that kf_create lays down and a growth of ten, needed because the first
  // write moves the leaf and index to fresh pages.
  EXPECT_EQ(host_size("ABC.ENV"), 15 * 1536);
  KeyedFile* f = kf_open("C:\\ABC.ENV", kKfReadOnly);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(kf_page_size(f), 1536);
  auto recs = records_of(f);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0], (std::pair<std::string, int>("g", 168)));
  EnvHeader h{};
  h.key = 'g';
  // The buffer serves twice: its first byte is the search key on the way in, and the whole record
  // replaces it on the way out. That is why only h.key is set beforehand.
  ASSERT_EQ(kf_read(f, &h, sizeof h, 1, 1), 168);
  EXPECT_EQ(h.unset120, 0);  // the bytes the defaults leave are zero in a new environment
  kf_close(f);

  // Opening is not read-only here: it adds the "ps" and "s" records that creation left out, while
  // the header must stay as it was, byte for byte.
  ASSERT_EQ(env_open("C:\\ABC.ENV"), 0);
  EXPECT_EQ(std::memcmp(&env_state().header, &h, sizeof h), 0);  // read back as written
  EXPECT_EQ(env_state().auto_attach, 1);
  EXPECT_EQ(std::memcmp(env_state().header.version, "10.0", 4), 0);
  recs = records_of(env_state().file);
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0], (std::pair<std::string, int>("g", 168)));
  EXPECT_EQ(recs[1], (std::pair<std::string, int>("ps", 432)));
  EXPECT_EQ(recs[2], (std::pair<std::string, int>("s", 100)));
  EXPECT_EQ(env_state().ps[0], 'p');
  env_close(env_state().file);
  // TearDown closes any handle still named here, so one that is already closed has to be cleared.
  env_state().file = nullptr;
  // The size is unchanged because the added records were written to pages the first growth had
  // left free.
  EXPECT_EQ(host_size("ABC.ENV"), 15 * 1536);
}

TEST_F(EnvTest, BadHeadersAreRefusedAndTheFileClosed) {
  struct Case {
    const char* name;
    int record_len;  // 0: no header record at all
    const char* version;
    std::int16_t status;
  } cases[] = {
      {"C:\\OLD.ENV", 168, "9.0 ", kEnvWrongVersion},
      {"C:\\NONE.ENV", 0, "", kEnvNoHeader},
      {"C:\\SHORT.ENV", 3, "10", kEnvNoHeader},  // too short to be a header
  };
  for (const Case& c : cases) {
    ASSERT_EQ(kf_create(c.name, 1536, 10), 0);
    KeyedFile* f = kf_open(c.name, kKfNormal);
    ASSERT_NE(f, nullptr);
    // Writing only record_len bytes makes the short case: 3 bytes hold the key 'g' and "10", so
    // the version is cut off halfway. With length 0 the file is a valid keyed file that has no
    // records.
    if (c.record_len > 0) {
      EnvHeader h{};
      env_header_defaults(h);
      std::memcpy(h.version, c.version, std::strlen(c.version));
      ASSERT_EQ(kf_write(f, &h, 1, c.record_len), 0);
    }
    kf_close(f);
    // Cleared for each case, so that a status left by the previous refusal cannot pass for this
    // one.
    app_status() = 0;
    EXPECT_EQ(env_open(c.name), -1) << c.name;
    EXPECT_EQ(app_status(), c.status) << c.name;
    EXPECT_EQ(env_state().file, nullptr);
  }
}

TEST_F(EnvTest, DataFilesGetTheirPageSizes) {
  struct Case {
    const char* path;
    int page_size;
  } cases[] = {
      {"C:\\WEEK1.o00", 1024}, {"C:\\WEEK1.r00", 1536}, {"C:\\KVENV.GRF", 1536},
      {"C:\\WEEK2.O00", 1536},  // only the lower-case order extension the desk builds
  };
  // A return of 0 means the file was made. The page size follows the extension as spelled, so .o00
  // gets 1024 while .O00 gets 1536 like the others.
  for (const Case& c : cases) {
    ASSERT_EQ(env_create_data_file(c.path), 0) << c.path;
    KeyedFile* f = kf_open(c.path, kKfReadOnly);
    ASSERT_NE(f, nullptr) << c.path;
    EXPECT_EQ(kf_page_size(f), c.page_size) << c.path;
    EXPECT_TRUE(records_of(f).empty());
    kf_close(f);
  }
  // An existing file is left alone.
  dir.write("EXIST.O00", "not a keyed file");
  // The existing file is found although the case of the extension differs, and the result 1 tells
  // it apart from a newly made file (0) and a failure (below 0).
  EXPECT_EQ(env_create_data_file("C:\\EXIST.o00"), 1);
  EXPECT_EQ(dir.read("EXIST.O00"), "not a keyed file");
  // An environment gets its header.
  ASSERT_EQ(env_create_data_file("C:\\NEW.env"), 0);
  // The open succeeds only if a header record was written, as a bare keyed file is refused by the
  // header check.
  ASSERT_EQ(env_open("C:\\NEW.ENV"), 0);
  // A directory that does not exist: the create's failure.
  EXPECT_LT(env_create_data_file("C:\\NO\\WHERE.o00"), 0);
}

bool answer_yes(const std::string&) { return true; }
bool answer_no(const std::string&) { return false; }
std::string g_chosen;
// Stands in for the file selection box. It checks the title and pattern it is handed and answers
// with g_chosen; an empty g_chosen makes it return false, as a cancelled box would.
bool choose(const std::string& title, const std::string&, const std::string& pattern,
            std::string& chosen) {
  EXPECT_EQ(title, "Select an Environment File");
  EXPECT_EQ(pattern, "*.ENV");
  chosen = g_chosen;
  return !g_chosen.empty();
}
std::vector<std::string> g_messages;
void remember(const std::string& text) { g_messages.push_back(text); }

TEST_F(EnvTest, OpenOrCreateAsksAndNeverClaimsAnEnvironmentItHasNot) {
  env_state().hooks.ask_yes_no = answer_no;
  // Declining the question must leave nothing behind: no file on the host and no handle in the
  // state.
  EXPECT_EQ(env_open_or_create("C:\\", "DEPOT   "), 0);
  EXPECT_EQ(host_size("DEPOT.ENV"), -1);
  EXPECT_EQ(env_state().file, nullptr);

  env_state().hooks.ask_yes_no = answer_yes;
  EXPECT_EQ(env_open_or_create("C:\\NO\\", "DEPOT   "), 0);  // cannot be created there
  EXPECT_EQ(env_state().file, nullptr);
  EXPECT_EQ(env_open_or_create("C:\\", "DEPOT   "), 1);
  EXPECT_NE(env_state().file, nullptr);
  env_close(env_state().file);
  env_state().file = nullptr;

  // Existing now: no question asked.
  env_state().hooks.ask_yes_no = nullptr;
  // The name may come unpadded and in lower case and still finds DEPOT.ENV. With the hook null,
  // there is nobody to answer a question here.
  EXPECT_EQ(env_open_or_create("C:\\", "depot"), 1);
}

TEST_F(EnvTest, ChangeFallsBackToThePreviousEnvironment) {
  ASSERT_EQ(env_create("C:\\FIRST.ENV"), 1);
  // Records the name and directory of the environment about to be opened; these are what the
  // fallback below hands back.
  env_reset_file_names("FIRST   ", "C:\\");
  ASSERT_EQ(env_open("C:\\FIRST.ENV"), 0);
  env_state().hooks.file_box = choose;
  env_state().hooks.show_message = remember;
  g_messages.clear();

  char directory[80];
  char name[10];
  g_chosen = "";  // cancelled
  // Cancelling returns 0 just as a failed choice does, so the result says whether the environment
  // changed and not whether one is open.
  EXPECT_EQ(env_change_environment(directory, name), 0);
  EXPECT_NE(env_state().file, nullptr);

  g_chosen = "c:\\second.env";
  env_state().hooks.ask_yes_no = answer_no;
  EXPECT_EQ(env_change_environment(directory, name), 0);
  EXPECT_NE(env_state().file, nullptr);
  // After a fallback the output arguments describe the environment that is open again, not the one
  // that was chosen.
  EXPECT_STREQ(directory, "C:\\");
  EXPECT_EQ(std::string(name, 8), "FIRST   ");
  // One message in all: the cancelled box before it said nothing. In the text, SECOND is padded
  // with 3 blanks to 9 characters and a separating blank follows, which makes the 4 blanks before
  // "selection".
  ASSERT_EQ(g_messages.size(), 1u);
  // The name as the file box gave it: blank-padded to 9 characters.
  EXPECT_EQ(g_messages[0], "File [C:\\]SECOND    selection aborted... Using current file");

  env_state().hooks.ask_yes_no = answer_yes;
  EXPECT_EQ(env_change_environment(directory, name), 1);
  EXPECT_EQ(std::string(env_state().env_name, 8), "SECOND  ");
  EXPECT_STREQ(env_state().order_dir, "C:\\");
  // The graphics record keeps its own copy of the environment name at offset 90, which has to
  // change together with env_name.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(env_state().grenv + 90), 8), "SECOND  ");
  EXPECT_EQ(host_size("SECOND.ENV"), 15 * 1536);
}

using EnvDeathTest = EnvTest;

// When the previous environment cannot be opened again either, there is no environment left to
// work in: the program says so and ends with exit code 0.
TEST_F(EnvDeathTest, ChangeEndsTheProgramWhenThePreviousIsGoneToo) {
  ASSERT_EQ(env_create("C:\\FIRST.ENV"), 1);
  env_reset_file_names("FIRST   ", "C:\\");
  ASSERT_EQ(env_open("C:\\FIRST.ENV"), 0);
  // On POSIX the open handle survives the removal, but the name is gone, so closing and reopening
  // FIRST.ENV must fail.
  ASSERT_EQ(std::remove((dir.path() + "/FIRST.ENV").c_str()), 0);
  env_state().hooks.file_box = choose;
  env_state().hooks.ask_yes_no = answer_no;
  // The exit check runs the call in a child process and matches its stderr. Messages gathered in a
  // vector would be lost with the child, so they are printed instead.
  env_state().hooks.show_message = [](const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
  };
  g_chosen = "c:\\second.env";
  char directory[80];
  char name[10];
  // The pattern needs both messages in this order; (.|\n)* spans the line break between them.
  EXPECT_EXIT(env_change_environment(directory, name), ::testing::ExitedWithCode(0),
              "selection aborted(.|\n)*Unable to re-establish current environment file!");
}

// A changed node makes the file derived from the network stale: the one beside the environment
// that is open, whichever that is by now, and none while no environment is open.
TEST_F(EnvTest, NodeWritesDropTheDerivedFileOfTheOpenEnvironment) {
  ASSERT_EQ(env_create("C:\\FIRST.ENV"), 1);
  ASSERT_EQ(env_create("C:\\SECOND.ENV"), 1);
  env_reset_file_names("FIRST   ", "C:\\");
  ASSERT_EQ(env_open("C:\\FIRST.ENV"), 0);
  EXPECT_EQ(net_environment_base(), "C:\\FIRST");

  NodeRecord n;
  std::memset(&n, ' ', sizeof n);
  std::memcpy(n.id, "N1      ", 8);
  n.longitude = 100;
  n.latitude = 200;
  // Reads env_state().file when it is called, so after a change of environment the same lambda
  // writes to the new file.
  auto write_node = [&] { return rec_access('n', 'w', env_state().file, &n, 9, 0); };
  // Both derived files exist before the write, so the test can tell dropping the right one from
  // dropping every one. A size of 5 is the untouched text "stale", and -1 means deleted.
  dir.write("FIRST.SLM", "stale");
  dir.write("SECOND.SLM", "stale");
  ASSERT_EQ(write_node(), 0);
  EXPECT_EQ(host_size("FIRST.SLM"), -1);
  EXPECT_EQ(host_size("SECOND.SLM"), 5);

  env_state().hooks.file_box = choose;
  char directory[80];
  char name[10];
  g_chosen = "c:\\second.env";
  ASSERT_EQ(env_change_environment(directory, name), 1);
  EXPECT_EQ(net_environment_base(), "C:\\SECOND");
  // Put back so that the second write can be seen to leave the former environment's file alone.
  dir.write("FIRST.SLM", "stale");
  ASSERT_EQ(write_node(), 0);
  EXPECT_EQ(host_size("SECOND.SLM"), -1);
  EXPECT_EQ(host_size("FIRST.SLM"), 5);

  // A choice that fails to open goes back to the environment that was open, and to its file.
  env_state().hooks.show_message = remember;
  env_state().hooks.ask_yes_no = answer_no;
  g_chosen = "c:\\third.env";
  ASSERT_EQ(env_change_environment(directory, name), 0);
  EXPECT_EQ(net_environment_base(), "C:\\SECOND");

  // Closing through env_close also clears the network base, which the check below relies on.
  env_close(env_state().file);
  env_state().file = nullptr;
  EXPECT_EQ(net_environment_base(), "");
  // A refused environment leaves none open either, whatever was set before.
  net_set_environment_base("C:\\SECOND");
  dir.write("BAD.ENV", "not an environment");
  EXPECT_EQ(env_open("C:\\BAD.ENV"), -1);
  EXPECT_EQ(net_environment_base(), "");
}

TEST_F(EnvTest, SplitChosenPaths) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
  } cases[] = {
      {"c:\\data\\depot1.env", "C:\\DATA\\", "DEPOT1   "},
      {"  d:\\x.env", "D:\\", "X        "},
      {"C:LONGNAME12.ENV", "C:", "LONGNAME "},
  };
  for (const Case& c : cases) {
    // The name needs 10 bytes: 8 characters at most, padded with blanks to 9, and the terminator.
    // LONGNAME12 is therefore cut to LONGNAME and gets one blank. Leading blanks of the path are
    // skipped and both parts come out in upper case.
    char directory[80];
    char name[10];
    env_split_path(c.path, directory, name);
    EXPECT_STREQ(directory, c.directory) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
  }
}

TEST_F(EnvTest, ParametersFormMapsDateFormats) {
  EnvHeader h{};
  env_header_defaults(h);
  struct Case {
    char stored;
    const char* shown;
  } cases[] = {{'M', "MM/DD/YY"}, {'D', "DD/MM/YY"}, {'X', "DD/MM/YY"}, {0, "DD/MM/YY"}};
  for (const Case& c : cases) {
    h.date_format = c.stored;
    EnvParamsForm f;
    env_params_to_form(h, f);
    EXPECT_STREQ(f.date_format, c.shown);
    env_params_from_form(f, h);
    // Anything but 'M' is shown as DD/MM/YY and comes back as 'D', so passing through the form
    // turns 'X' or 0 into a proper code.
    EXPECT_EQ(h.date_format, c.stored == 'M' ? 'M' : 'D');
  }
  EnvParamsForm f;
  env_params_to_form(h, f);
  std::strcpy(f.company, "acme foods");
  f.metric = 1;
  env_params_from_form(f, h);
  // The form's text is stored in upper case without a terminator: 10 characters of name and 22
  // blanks fill the 32-byte field.
  EXPECT_EQ(std::string(h.company, 32), "ACME FOODS" + std::string(22, ' '));
  EXPECT_EQ(h.units, 1);
  EXPECT_STREQ(env_graphics_text(1), "ON");
  EXPECT_STREQ(env_graphics_text(0), "OFF");
  EXPECT_EQ(env_graphics_word("ON"), 1);
  EXPECT_EQ(env_graphics_word("OFF"), 0);
}

TEST_F(EnvTest, GraphicsEnvironmentDefaultsAndNameReset) {
  std::strcpy(env_state().env_dir, "C:\\DATA\\");
  std::uint8_t g[200];
  env_grenv_defaults(g);
  // The explicit length of 10 is needed because the text contains a zero byte: 8 characters of
  // key, then the word 1, low byte first.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(g), 10), std::string("xgrenv  \x01\x00", 10));
  // The directory is blank-padded, as every text of the record.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(g) + 10, 80), "C:\\DATA\\" + std::string(72, ' '));
  for (int at = 168; at < 184; ++at) EXPECT_EQ(g[at], 0) << at;
  EXPECT_EQ(g[184], 1);
  EXPECT_EQ(g[186], 0);
  EXPECT_EQ(g[188], 2);
  EXPECT_EQ(g[190], ' ');

  // Filling with 'x' separates what the reset writes from what it must keep: offsets 8, 184 and
  // 193 still hold 'x' at the end.
  std::memset(env_state().grenv, 'x', 200);
  env_reset_names("DEPOT2  ", "C:\\NEW\\");
  const std::uint8_t* r = env_state().grenv;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r) + 90, 8), "DEPOT2  ");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r) + 10, 80), "C:\\NEW\\" + std::string(73, ' '));
  for (int at : {98, 105, 106, 122, 129, 130, 135, 136, 145, 146, 165, 166, 167, 190, 192}) {
    EXPECT_EQ(r[at], ' ') << at;
  }
  for (int at = 168; at < 184; ++at) EXPECT_EQ(r[at], 0) << at;
  EXPECT_EQ(r[8], 'x');
  EXPECT_EQ(r[184], 'x');
  EXPECT_EQ(r[193], 'x');
}

TEST_F(EnvTest, DisplayParametersAreWrittenWithTheirDefaults) {
  ASSERT_EQ(env_create("C:\\DISP.ENV"), 1);
  ASSERT_EQ(env_open("C:\\DISP.ENV"), 0);
  DisplayParamRecord r;
  // This call does more than fill r: it also stores the record in the open environment, which is
  // why the environment is opened first and the read below finds 72 bytes.
  ASSERT_EQ(env_display_param_defaults(r), 0);
  DisplayParamRecord back{};
  std::memcpy(back.key, "xenvdp", 6);
  ASSERT_EQ(kf_read(env_state().file, &back, sizeof back, 6, 6), 72);
  EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
  EXPECT_EQ(back.scale[kLayerRoutes], 50);

  // The form's way: read, change, save, read again.
  DisplayParamRecord shown;
  ASSERT_EQ(env_display_read(shown), 72);
  DisplayParamForm form;
  env_display_to_form(shown, form);
  // The form holds a label as text while the record holds a one-character kind; saving turns "Stop
  // Num" into ','. Reading into a separate record shows that the changes went through the file.
  std::strcpy(form.label_text[kLabelStops], "Stop Num");
  form.scale[kLayerBorders] = 3;
  ASSERT_EQ(env_display_save(form, shown), 0);
  DisplayParamRecord again;
  ASSERT_EQ(env_display_read(again), 72);
  EXPECT_EQ(again.label_kind[kLabelStops], ',');
  EXPECT_EQ(again.scale[kLayerBorders], 3);
}

}  // namespace
