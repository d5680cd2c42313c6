/*
 * Drives the display parameter form through queued keys and checks the record it leaves on disk.
 * Each test queues its whole script first, because env_display_dialog only returns when the form
 * ends. The fixture registers a counting map_reload hook, writes a known starting record when a
 * test asks for it, and reads the result back for comparison.
 */
#include "shell/display_params_form.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/keys.h"
#include "records/display_params.h"
#include "records/rec_param.h"
#include "shell/param_form_test_util.h"

namespace {

using frm_test::keys;
using frm_test::type;

// At namespace scope because map_reload is a plain function pointer, so the lambda that counts
// cannot capture anything.
int reloads = 0;

class DisplayForm : public param_test::EnvScreen {
 protected:
  void SetUp() override {
    param_test::EnvScreen::SetUp();
    reloads = 0;
    env_display_form_hooks().map_reload = [] { ++reloads; };
  }
  void TearDown() override {
    // The hooks live in a static object and would otherwise keep this counter registered after the
    // test.
    env_display_form_hooks() = DisplayFormHooks{};
    param_test::EnvScreen::TearDown();
  }
  // The stored record: the defaults with the nodes' labels set to none and a changed order limit.
  DisplayParamRecord store_start() {
    DisplayParamRecord r;
    env_display_param_fill_defaults(r);
    // The pick list has no entry for this kind, so a form that is merely confirmed must hand it
    // back unchanged.
    r.label_kind[kLabelNodes] = '(';
    r.scale[kLayerOrders] = 77;
    EXPECT_EQ(rec_param_access('x', 'w', env_state().file, &r, kDisplayParamKeyLen, 0), 0);
    return r;
  }
  DisplayParamRecord on_disk() {
    DisplayParamRecord r;
    // The filler makes bytes the read does not set differ from the expected record. The key goes
    // in afterwards, since the read looks the record up by it.
    std::memset(&r, 0xEE, sizeof r);
    std::memcpy(r.key, "xenvdp", 6);
    EXPECT_GT(rec_param_access('x', 'r', env_state().file, &r, kDisplayParamKeyLen, kDisplayParamKeyLen), 0);
    return r;
  }
};

void tabs(int n) {
  for (int i = 0; i < n; ++i) display::push_key(key::Tab);
}

// Fields in order: five layer rows (switch, limit), five label rows (switch, limit, kind), OK,
// Cancel. The cursor starts on the borders switch.
constexpr int kOk = 25, kCancel = 26;

// Each case queues a script and describes the expected record as changes to the stored one.
// Scripts count tabs by field index: layer row i holds 2i and 2i + 1, label row i holds 10 + 3i to
// 12 + 3i.
TEST_F(DisplayForm, EditsAndOutcomes) {
  struct Case {
    const char* name;
    std::function<void()> script;
    int result;
    std::function<void(DisplayParamRecord&)> change;  // from the stored record
  } cases[] = {
      {"switches, limits and kinds are stored",
       [] {
         keys({key::Space, key::Tab});  // borders off
         type("123");                    // borders limit
         // From the borders limit, field 1, eleven tabs reach field 12, the kind in the first
         // label row.
         tabs(11);                       // links kind
         keys({key::Enter, key::Down, key::Down, key::Enter});  // Distance
         tabs(1);
         keys({key::Space});             // location labels off
         tabs(2);                        // locations kind
         keys({key::Enter, key::Down, key::Enter});  // Ident
         // The cursor is on field 15, the locations kind, so ten tabs lead to OK.
         tabs(kOk - 15);
         keys({key::Enter});
       },
       1,
       [](DisplayParamRecord& r) {
         r.shown[kLayerBorders] = 0;
         r.scale[kLayerBorders] = 123;
         r.label_kind[kLabelLinks] = '.';
         r.label_shown[kLabelLocations] = 0;
         r.label_kind[kLabelLocations] = '*';
       }},
      {"the last rows map to their own slots",
       [] {
         // Orders are the fourth label row on screen, so their kind is 12 + 3 * 3 = 21.
         tabs(21);  // order kind (row 11)
         keys({key::Enter, key::Down, key::Down, key::Down, key::Enter});  // Weight
         tabs(2);   // route stop limit
         type("9999");
         tabs(1);   // route stop kind
         keys({key::Enter, key::Up, key::Enter});  // from Ident up to Stop Num
         tabs(1);
         keys({key::Enter});
       },
       1,
       [](DisplayParamRecord& r) {
         r.label_kind[kLabelOrders] = '3';
         r.label_scale[kLabelStops] = 9999;
         r.label_kind[kLabelStops] = ',';
       }},
      {"OK untouched keeps a kind no list offers", [] { tabs(kOk); keys({key::Enter}); }, 1,
       [](DisplayParamRecord&) {}},
      {"a bad limit is refused until it is mended",
       [] {
         tabs(1);
         type("-5");
         tabs(1);  // refused: the cursor stays
         // Two backspaces remove the refused "-5" before the new limit is typed.
         keys({key::Backspace, key::Backspace});
         type("40");
         // The refused tab did not move the cursor, so the count still starts from field 1.
         tabs(kOk - 1);
         keys({key::Enter});
       },
       1, [](DisplayParamRecord& r) { r.scale[kLayerBorders] = 40; }},
      {"Cancel changes nothing",
       [] {
         keys({key::Space, key::Tab});
         type("123");
         tabs(kCancel - 1);
         keys({key::Enter});
       },
       0, [](DisplayParamRecord&) {}},
      {"Esc changes nothing", [] { keys({key::Space, key::Tab}); type("123"); keys({key::Esc}); }, 0,
       [](DisplayParamRecord&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rewriting the record for every case keeps one case's edits out of the next.
    DisplayParamRecord want = store_start();
    c.change(want);
    reloads = 0;
    forget_screens();
    const int tones = display::tone_count();
    c.script();
    EXPECT_EQ(env_display_dialog(), c.result);
    DisplayParamRecord got = on_disk();
    EXPECT_TRUE(param_test::same_bytes(&got, &want, sizeof want));
    // The byte comparison above covers the whole record; these name the slot that went wrong.
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(got.shown[i], want.shown[i]) << i;
      EXPECT_EQ(got.scale[i], want.scale[i]) << i;
      EXPECT_EQ(got.label_shown[i], want.label_shown[i]) << i;
      EXPECT_EQ(got.label_scale[i], want.label_scale[i]) << i;
      EXPECT_EQ(got.label_kind[i], want.label_kind[i]) << i;
    }
    EXPECT_EQ(reloads, c.result == 1 ? 1 : 0);
    // A tone is expected just for the case with "refused" in its name, so renaming a case can
    // change what is checked here.
    EXPECT_EQ(display::tone_count() > tones, std::string(c.name).find("refused") != std::string::npos);
  }
}

TEST_F(DisplayForm, BadLimitShowsTheRange) {
  store_start();
  tabs(1);
  type("-5");
  // The tab is refused and brings up the range; Esc then leaves the form although the limit is
  // still bad.
  keys({key::Tab, key::Esc});
  EXPECT_EQ(env_display_dialog(), 0);
  EXPECT_TRUE(any_screen_has("Enter a number from 0 to 9999"));
}

TEST_F(DisplayForm, NewEnvironmentGetsTheDefaultsOnOk) {
  // No record is stored first, so the values confirmed here come from the form's own starting
  // point. One tab and then 24 more reach OK.
  keys({key::Tab});
  tabs(kOk - 1);
  keys({key::Enter});
  EXPECT_EQ(env_display_dialog(), 1);
  DisplayParamRecord want;
  env_display_param_fill_defaults(want);
  DisplayParamRecord got = on_disk();
  EXPECT_TRUE(param_test::same_bytes(&got, &want, sizeof want));
}

TEST_F(DisplayForm, LayoutTextsAndPicture) {
  store_start();
  picture("shell", "display_params_form");
  keys({key::Esc});
  EXPECT_EQ(env_display_dialog(), 0);
  const std::string title = "Environment Display Settings";
  // The 77 and the "None" kind come from store_start. Kinds are expected with their padding to
  // eight characters, and the rule at the window's 47 columns.
  expect_places(title, {
      {" Display                    Scale", 0, 0},
      {"[X] Borders", 1, 4},
      {"   1", 1, 28},
      {"[X] Locations ", 2, 4},
      {"[X] Network", 3, 4},
      {"  77", 4, 28},
      {"[X] Routes", 5, 4},
      {std::string(47, '\xC4'), 6, 0},
      {" Label                      Scale     Type", 7, 0},
      {"[X] Links", 8, 4},
      {"Name    ", 8, 36},
      {"ID      ", 9, 36},
      {"[X] Nodes", 10, 4},
      {"None    ", 10, 36},
      {"[X] Orders", 11, 4},
      {"[X] Route Stops", 12, 4},
      {"  50", 12, 28},
      {"Ident   ", 12, 36},
      {"  OK  ", 15, 9},
      {"Cancel", 15, 29},
  });
  EXPECT_TRUE(std::filesystem::exists(picture_path()));
}

}  // namespace
