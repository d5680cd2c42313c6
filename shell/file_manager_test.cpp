#include "shell/file_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/keys.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_test_util.h"
#include "platform/kit/form.h"
#include "platform/kit/kit_test_util.h"
#include "records/env_file.h"
#include "records/kf.h"
#include "records/rec_param.h"

namespace {

struct Seen {
  std::vector<std::string> messages;
  std::vector<int> numbers;
  std::vector<std::string> viewed;
};
Seen& seen() {
  static Seen s;
  return s;
}

std::string name8(const void* p) { return std::string(static_cast<const char*>(p), 8); }

class FileManager : public kit::test::Screen {
 protected:
  dos::testing::TempDir tmp;

  void SetUp() override {
    Screen::SetUp();
    ASSERT_TRUE(dos::set_drive('C', tmp.path()));
    ASSERT_TRUE(dos::set_current_drive('C'));
    seen() = {};
    FilManagerHooks& h = fil_manager_state().hooks;
    h.show_message = [](const std::string& t) { seen().messages.push_back(t); };
    h.show_message_number = [](int n) { seen().numbers.push_back(n); };
    h.view_text_file = [](const std::string& p) { return seen().viewed.push_back("L " + p), 1; };
    h.view_environment = [](const std::string& p) { return seen().viewed.push_back("e " + p), 1; };

    EnvState& st = env_state();
    std::strcpy(st.env_dir, "C:\\");
    std::memcpy(st.env_name, "PLAN    ", 8);
    std::memcpy(st.route_name, "WEEK1   ", 8);
    std::memcpy(st.order_name, "JAN     ", 8);
    env_grenv_defaults(st.grenv);
    std::memcpy(st.grenv + 90, "PLAN    ", 8);
    std::memcpy(st.grenv + 98, "WEEK1   ", 8);
    std::memcpy(st.grenv + 106, "JAN     ", 8);
    std::memcpy(st.grenv + 130, "R00001", 6);
    std::memcpy(st.grenv + 136, "ORD0000001", 10);
    st.grenv[172] = 1;
    ASSERT_EQ(kf_create("C:\\KVENV.GRF", 1024, 10), 0);
    st.grenv_file = kf_open("C:\\KVENV.GRF", kKfNormal);
    ASSERT_EQ(kf_create("C:\\WEEK1.ROU", 1024, 10), 0);
    st.route_file = kf_open("C:\\WEEK1.ROU", kKfNormal);
    ASSERT_EQ(kf_create("C:\\JAN.ORD", 1024, 10), 0);
    st.order_file = kf_open("C:\\JAN.ORD", kKfNormal);
    ASSERT_TRUE(st.grenv_file && st.route_file && st.order_file);
    tmp.write("PLAN.ENV", "environment");
  }
  void TearDown() override {
    EnvState& st = env_state();
    for (KeyedFile* f : {st.grenv_file, st.route_file, st.order_file})
      if (f) kf_close(f);
    st = EnvState{};
    fil_manager_state() = FilManagerState{};
    kit::set_input_hook(nullptr);
    Screen::TearDown();
  }

  // The record as the graphics environment file holds it now.
  std::string stored_grenv(int at, int len) {
    std::uint8_t rec[kGraphicsEnvSize] = {};
    std::memcpy(rec, "xgrenv", 6);
    EXPECT_EQ(rec_param_access('x', 'r', env_state().grenv_file, rec, 6, 6), kGraphicsEnvSize);
    return std::string(reinterpret_cast<char*>(rec) + at, std::size_t(len));
  }
};

// Keys of the dialog: the cursor starts on Cancel; three Shift-Tabs reach the name field, and
// from there OK, View, Rename and Delete are 4, 5, 6 and 7 Tabs away.
enum Button { Ok = 4, View = 5, Rename = 6, Delete = 7 };
void choose(const std::string& name, Button b) {
  for (int i = 0; i < 3; ++i) display::push_key(key::ShiftTab);
  kit::test::type(name);
  for (int i = 0; i < int(b); ++i) display::push_key(key::Tab);
  display::push_key(key::Enter);
}
void answer_yes() { display::push_key(key::Enter); }
void answer_no() { display::push_key(key::Esc); }

int run_dialog(const char* pattern, char* path, const char* title = "Select") {
  return fil_file_manager(nullptr, title, 71, path, kFilPathBuffer, pattern);
}

TEST(FileManagerNames, KindAndBaseName) {
  const struct {
    const char* pattern;
    char kind;
  } kinds[] = {{"*.ROU", 'r'}, {"*.ORD", 'o'}, {"*.ENV", 'e'}, {"*.LOG", 'L'}, {"*.rou", 'L'}, {"", 'L'}};
  for (const auto& k : kinds) EXPECT_EQ(fil_kind_of_pattern(k.pattern), k.kind) << k.pattern;
  const struct {
    const char* path;
    bool valid;
  } names[] = {{"C:\\PLAN.ENV", true},      {"C:\\A-B_C@D.ROU", true}, {"C:\\{X}!#$%&.ORD", true},
               {"C:\\`(1).ENV", true},       {"C:\\.ENV", true},        {"C:\\O'NEIL.ENV", false},
               {"C:\\NINECHARS.ENV", false}, {"C:\\A+B.ENV", false},    {"C:\\A B.ENV", false}};
  for (const auto& n : names) EXPECT_EQ(fil_valid_base_name(n.path), n.valid) << n.path;
}

TEST_F(FileManager, AcceptingRouteAndOrderFiles) {
  tmp.write("BAD.ROU", "not a keyed file");
  tmp.mkdir("SUB");
  const struct {
    char kind;
    const char* path;
    int answer;  // 0 none asked, 1 Yes, 2 No
    int result;
    const char* name;     // current name of the kind afterwards
    bool created;         // the file exists afterwards
    const char* message;  // start of the message shown, "" none
    int number;           // numbered message, 0 none
  } cases[] = {
      {'r', "C:\\SUB\\X.ROU", 0, 0, "WEEK1   ", false,
       " Route file directory cannot be different from Environment file directory!\n"
       " Current environment directory is: C:\\", 0},
      {'o', "C:\\SUB\\X.ORD", 0, 0, "JAN     ", false,
       " Order file directory cannot be different from Environment file directory!\n"
       " Current environment directory is: C:\\", 0},
      {'r', "C:\\NEWR.ROU", 1, 1, "NEWR    ", true, "", 0},
      {'r', "C:\\NEWR.ROU", 2, 0, "WEEK1   ", false, "", 0},
      {'o', "C:\\FEB.ORD", 1, 1, "FEB     ", true, "", 0},
      {'r', "C:\\NEWR.TXT", 0, 0, "WEEK1   ", false, "", kFilMsgBadName},
      {'r', "C:\\O'NEIL.ROU", 0, 0, "WEEK1   ", false, "", kFilMsgBadName},
      {'r', "C:\\BAD.ROU", 0, 0, "WEEK1   ", true, "File C:\\BAD.ROU could not be opened", 0},
      {'r', "C:\\WEEK1.ROU", 0, 1, "WEEK1   ", true, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EnvState& st = env_state();
    KeyedFile* const before = c.kind == 'r' ? st.route_file : st.order_file;
    seen() = {};
    if (c.answer == 1) answer_yes();
    if (c.answer == 2) answer_no();
    EXPECT_EQ(fil_open_selected_file(c.path, c.kind), c.result);
    KeyedFile* const after = c.kind == 'r' ? st.route_file : st.order_file;
    EXPECT_EQ(name8(c.kind == 'r' ? st.route_name : st.order_name), c.name);
    EXPECT_EQ(name8(st.grenv + (c.kind == 'r' ? 98 : 106)), c.name);
    EXPECT_EQ(dos::file_exists(c.path), c.created);
    if (c.result == 0 || std::strcmp(c.path, "C:\\WEEK1.ROU") == 0) {
      EXPECT_EQ(after, before);
    }
    EXPECT_NE(after, nullptr);
    if (*c.message) {
      ASSERT_EQ(seen().messages.size(), 1u);
      EXPECT_EQ(seen().messages[0].rfind(c.message, 0), 0u) << seen().messages[0];
    } else {
      EXPECT_TRUE(seen().messages.empty());
    }
    EXPECT_EQ(seen().numbers, c.number ? std::vector<int>{c.number} : std::vector<int>{});
    // Back to the start for the next case.
    if (c.result == 1 && c.created && std::strcmp(c.path, "C:\\WEEK1.ROU") != 0) {
      kf_close(after);
      (c.kind == 'r' ? st.route_file : st.order_file) = kf_open(c.kind == 'r' ? "C:\\WEEK1.ROU" : "C:\\JAN.ORD", kKfNormal);
      std::memcpy(c.kind == 'r' ? st.route_name : st.order_name, c.kind == 'r' ? "WEEK1   " : "JAN     ", 8);
      std::memcpy(st.grenv + (c.kind == 'r' ? 98 : 106), c.kind == 'r' ? "WEEK1   " : "JAN     ", 8);
      dos::delete_file(c.path);
    }
  }
  // The damaged file was left as it was, not created over.
  EXPECT_EQ(tmp.read("BAD.ROU"), "not a keyed file");
}

TEST_F(FileManager, NewRouteFileForgetsTheRememberedRouteAndIsWritten) {
  answer_yes();
  ASSERT_EQ(fil_open_selected_file("C:\\NEWR.ROU", 'r'), 1);
  EXPECT_EQ(stored_grenv(98, 8), "NEWR    ");
  EXPECT_EQ(stored_grenv(130, 6), "      ");
  EXPECT_EQ(stored_grenv(172, 2), std::string(2, '\0'));
  EXPECT_EQ(stored_grenv(136, 10), "ORD0000001");  // the order's ID belongs to the order file
  answer_yes();
  ASSERT_EQ(fil_open_selected_file("C:\\FEB.ORD", 'o'), 1);
  EXPECT_EQ(stored_grenv(106, 8), "FEB     ");
  EXPECT_EQ(stored_grenv(136, 10), "          ");
  // The new route file is an empty keyed file of the program's order/route page size.
  EXPECT_EQ(kf_page_size(env_state().route_file), 1024);
}

TEST_F(FileManager, ActiveFiles) {
  const struct {
    const char* path;
    char kind;
    int active;
  } cases[] = {{"C:\\WEEK1.ROU", 'r', 1}, {"C:\\JAN.ORD", 'o', 1},  {"C:\\PLAN.ENV", 'e', 1},
               {"C:\\SUB\\..\\PLAN.ENV", 'e', 1}, {"C:\\WEEK2.ROU", 'r', 0}, {"C:\\WEEK1.ROU", 'o', 0},
               {"C:\\PLAN.ENV", 'L', 0}};
  tmp.mkdir("SUB");
  for (const auto& c : cases) EXPECT_EQ(fil_is_active_file(c.path, c.kind), c.active) << c.path << c.kind;
}

TEST_F(FileManager, NewRouteFileThroughTheDialog) {
  char path[kFilPathBuffer] = "C:\\";
  choose("newr", Ok);
  answer_yes();
  EXPECT_EQ(run_dialog("*.ROU", path, "Select a Route File"), 1);
  EXPECT_STREQ(path, "C:\\NEWR.ROU");
  EXPECT_EQ(name8(env_state().route_name), "NEWR    ");
  EXPECT_TRUE(dos::file_exists("C:\\NEWR.ROU"));
}

TEST_F(FileManager, DialogShowsItsPartsAndCancelIsCurrent) {
  tmp.write("WEEK2.ROU", "");
  std::string screen;
  kit::set_input_hook([&](const kit::Input& in) {
    if (in.code != key::F(12)) return false;
    screen = display::screen_text();
    return true;
  });
  display::push_key(key::F(12));
  display::push_key(key::Enter);  // on Cancel
  char path[kFilPathBuffer] = "C:\\";
  EXPECT_EQ(run_dialog("*.ROU", path, "Select a Route File"), 0);
  EXPECT_STREQ(path, "C:\\");
  for (const char* part : {"Select a Route File", "  Dir C:\\", " File", "WEEK1.ROU", "WEEK2.ROU", "  OK  ",
                           " View ", "Rename", "Delete", "Cancel"})
    EXPECT_NE(screen.find(part), std::string::npos) << part;
  EXPECT_EQ(screen.find("JAN.ORD"), std::string::npos);
}

TEST_F(FileManager, DeleteEnvironmentTakesItsMatrixFiles) {
  const struct {
    bool matrix_files;
  } cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    tmp.write("OLD.ENV", "e");
    if (c.matrix_files) tmp.write("OLD.MTX", "m"), tmp.write("OLD.SLM", "s");
    tmp.write("OLD.ORD", "o");
    char path[kFilPathBuffer] = "C:\\";
    choose("OLD.ENV", Delete);
    answer_yes();
    display::push_key(key::Esc);  // the dialog goes on after a delete
    EXPECT_EQ(run_dialog("*.ENV", path), 0);
    for (const char* gone : {"C:\\OLD.ENV", "C:\\OLD.MTX", "C:\\OLD.SLM"}) EXPECT_FALSE(dos::file_exists(gone));
    EXPECT_TRUE(dos::file_exists("C:\\OLD.ORD"));
    EXPECT_TRUE(seen().numbers.empty());
  }
}

TEST_F(FileManager, DeleteAnsweredNoKeepsTheFile) {
  tmp.write("OLD.ENV", "e");
  char path[kFilPathBuffer] = "C:\\";
  choose("OLD.ENV", Delete);
  answer_no();
  display::push_key(key::Esc);
  EXPECT_EQ(run_dialog("*.ENV", path), 0);
  EXPECT_TRUE(dos::file_exists("C:\\OLD.ENV"));
}

TEST_F(FileManager, OpenFilesAreNeitherDeletedRenamedNorViewed) {
  const struct {
    const char* pattern;
    const char* name;
    Button button;
    int number;
    const char* message;
  } cases[] = {
      {"*.ENV", "PLAN.ENV", Delete, kFilMsgDeleteActive, ""},
      {"*.ROU", "WEEK1.ROU", Delete, kFilMsgDeleteActive, ""},
      {"*.ORD", "JAN.ORD", Delete, kFilMsgDeleteActive, ""},
      {"*.ROU", "PLAN.ENV", Delete, kFilMsgDeleteActive, ""},  // the open environment from elsewhere
      {"*.ENV", "PLAN.ENV", Rename, 0, "File is currently active"},
      {"*.ROU", "WEEK1.ROU", Rename, 0, "File is currently active"},
      {"*.ORD", "JAN.ORD", View, 0, "File is currently active"},
      {"*.ENV", "MISSING.ENV", Delete, kFilMsgBadName, ""},
      {"*.ENV", "MISSING.ENV", View, kFilMsgBadName, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(int(c.button)));
    seen() = {};
    char path[kFilPathBuffer] = "C:\\";
    choose(c.name, c.button);
    display::push_key(key::Esc);
    EXPECT_EQ(run_dialog(c.pattern, path), 0);
    EXPECT_EQ(seen().numbers, c.number ? std::vector<int>{c.number} : std::vector<int>{});
    EXPECT_EQ(seen().messages, *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_TRUE(seen().viewed.empty());
  }
  for (const char* kept : {"C:\\PLAN.ENV", "C:\\WEEK1.ROU", "C:\\JAN.ORD"}) EXPECT_TRUE(dos::file_exists(kept));
}

TEST_F(FileManager, RenameKeepsDirectoryAndExtension) {
  const struct {
    const char* typed;
    bool renamed;
    const char* result;  // the file afterwards
  } cases[] = {{"fresh", true, "C:\\FRESH.ENV"},
               {"PLAN", false, "C:\\OLD.ENV"},      // exists already
               {"..\\UP", false, "C:\\OLD.ENV"},    // no way out of the directory
               {"A.B", false, "C:\\OLD.ENV"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    seen() = {};
    tmp.write("OLD.ENV", "e");
    kit::test::type(c.typed);
    display::push_key(key::Enter);  // to OK
    display::push_key(key::Enter);
    EXPECT_EQ(fil_rename_file("C:\\OLD.ENV"), c.renamed ? 1 : 0);
    EXPECT_TRUE(dos::file_exists(c.result));
    EXPECT_EQ(seen().messages, c.renamed ? std::vector<std::string>{}
                                         : std::vector<std::string>{"Rename operation failed. Invalid file name OR file already exists."});
    dos::delete_file(c.result);
  }
  EXPECT_TRUE(dos::file_exists("C:\\PLAN.ENV"));
}

TEST_F(FileManager, RenameThroughTheDialog) {
  tmp.write("OLD.ENV", "e");
  char path[kFilPathBuffer] = "C:\\";
  choose("OLD.ENV", Rename);
  kit::test::type("NEW");
  display::push_key(key::Enter);
  display::push_key(key::Enter);
  display::push_key(key::Esc);
  EXPECT_EQ(run_dialog("*.ENV", path), 0);
  EXPECT_FALSE(dos::file_exists("C:\\OLD.ENV"));
  EXPECT_EQ(tmp.read("NEW.ENV"), "e");
}

TEST_F(FileManager, EnvironmentAndLogChoices) {
  tmp.write("RUN.LOG", "log");
  const struct {
    const char* pattern;
    const char* name;
    int result;
    const char* path;
    const char* viewed;
    int number;
  } cases[] = {
      {"*.ENV", "OTHER", 1, "C:\\OTHER.ENV", "", 0},       // the caller opens or creates it
      {"*.ENV", "O'NEIL", 0, "C:\\", "", kFilMsgBadName},  // OK leaves with the refusal
      {"*.LOG", "RUN.LOG", 0, "C:\\", "L C:\\RUN.LOG", 0},  // shown, and the dialog ends with 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    seen() = {};
    char path[kFilPathBuffer] = "C:\\";
    choose(c.name, Ok);
    EXPECT_EQ(run_dialog(c.pattern, path), c.result);
    EXPECT_STREQ(path, c.path);
    EXPECT_EQ(seen().viewed, *c.viewed ? std::vector<std::string>{c.viewed} : std::vector<std::string>{});
    EXPECT_EQ(seen().numbers, c.number ? std::vector<int>{c.number} : std::vector<int>{});
    EXPECT_TRUE(seen().messages.empty()) << seen().messages[0];
  }
}

TEST_F(FileManager, NoNameIsRefusedAndTheDialogGoesOn) {
  char path[kFilPathBuffer] = "C:\\";
  const struct {
    Button button;
  } cases[] = {{Ok}, {View}, {Rename}, {Delete}};
  for (const auto& c : cases) {
    seen() = {};
    choose("", c.button);
    display::push_key(key::Esc);  // still open after the message
    EXPECT_EQ(run_dialog("*.ROU", path), 0);
    EXPECT_EQ(seen().numbers, std::vector<int>{kFilMsgBadName});
    display::Event left;
    EXPECT_FALSE(display::poll_event(left));  // the Esc ended this dialog, not a later one
  }
}

TEST_F(FileManager, ViewGoesToTheViewerOfTheDialogsKind) {
  tmp.write("OTHER.ENV", "e");
  char path[kFilPathBuffer] = "C:\\";
  choose("OTHER.ENV", View);
  display::push_key(key::Esc);
  EXPECT_EQ(run_dialog("*.ENV", path), 0);
  EXPECT_EQ(seen().viewed, std::vector<std::string>{"e C:\\OTHER.ENV"});
}

TEST_F(FileManager, EnvironmentFileBoxHook) {
  std::string chosen;
  choose("PLAN", Ok);
  EXPECT_TRUE(fil_env_file_box("Select an Environment File", "C:\\", "*.ENV", chosen));
  EXPECT_EQ(chosen, "C:\\PLAN.ENV");
  display::push_key(key::Esc);
  EXPECT_FALSE(fil_env_file_box("Select an Environment File", "C:\\", "*.ENV", chosen));
}

}  // namespace
