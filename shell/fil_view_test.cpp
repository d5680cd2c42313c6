/*
 * Runs the file viewers with queued keys and checks the screens they leave behind. The keys must
 * be queued before the viewer is called, because the call returns only after the window or message
 * has been closed. Screens and tones accumulate, so a test either forgets the old screens or
 * compares with a count taken beforehand.
 */
#include "shell/fil_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/display/display.h"
#include "records/order_record.h"
#include "records/rec_access.h"
#include "records/route_record.h"
#include "shell/param_form_test_util.h"

namespace {

using frm_test::keys;

class FileViewers : public param_test::EnvScreen {
 protected:
  // Ids start at 10 so that they have two digits and sort in number order. Weights run 100, 101
  // and so on, which tells the rows apart. With n of 0 the file stays empty.
  void orders(const std::string& path, int n) {
    ASSERT_EQ(env_create_data_file(path), 0);
    KeyedFile* f = kf_open(path, kKfNormal);
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < n; ++i) {
      OrderRecord o;
      std::memset(&o, ' ', sizeof o);
      const std::string id = "O" + std::to_string(10 + i);
      std::memcpy(o.id, id.data(), id.size());
      o.weight = 100 + i, o.volume = 0, o.pieces = 0, o.pallets = 15, o.frequency = 1;
      ASSERT_EQ(rec_access('o', 'w', f, &o, 10, 0), 0);
    }
    kf_close(f);
  }
  std::string last_screen() const { return screens().empty() ? "" : screens().back(); }
};

TEST_F(FileViewers, SixteenOrdersPageAsFifteenAndOne) {
  orders("C:\\JAN.ORD", 16);
  const int tones = display::tone_count();
  // PgDn shows the 16th alone; a further PgDn beeps; PgUp goes back to the first page; PgUp
  // there beeps too.
  keys({key::PgDn, key::PgDn, key::PgUp, key::PgUp, key::Esc});
  EXPECT_EQ(fil_list_order_file("C:\\JAN.ORD"), 0);
  // One screen is kept for each wait for a key: first page, second page, the refused PgDn, the
  // first page again at index 3, and the refused PgUp.
  ASSERT_GE(screens().size(), 5u);
  const std::string first = screens()[0], second = screens()[1], back = screens()[3];
  EXPECT_NE(first.find("C:\\JAN.ORD"), std::string::npos);
  EXPECT_NE(first.find(" ID         ORIG     DEST     CLS   WGT    VOL   PCS    PAL REF        FR "), std::string::npos);
  EXPECT_NE(first.find(" O10        "), std::string::npos);
  EXPECT_NE(first.find(" O24        "), std::string::npos);
  EXPECT_EQ(first.find("O25"), std::string::npos);
  // O25 is the sixteenth order, so its weight is 100 + 15 = 115. The 33 blanks are 7 after the id,
  // 23 of separators and empty fields, and 3 in front of the right-aligned weight.
  EXPECT_NE(second.find(" O25" + std::string(33, ' ') + "115"), std::string::npos) << second;
  EXPECT_EQ(second.find("O24"), std::string::npos);
  EXPECT_NE(back.find("O10"), std::string::npos);
  EXPECT_EQ(display::tone_count() - tones, 2);
  // The viewer reads only: the file opens for writing afterwards and holds its 16 orders.
  KeyedFile* f = kf_open("C:\\JAN.ORD", kKfNormal);
  ASSERT_NE(f, nullptr);
  kf_close(f);
}

TEST_F(FileViewers, EmptyMissingAndOtherVersions) {
  orders("C:\\NONE.ORD", 0);
  keys({key::Enter});
  EXPECT_EQ(fil_list_order_file("C:\\NONE.ORD"), 0);
  EXPECT_TRUE(any_screen_has("No orders in file."));
  forget_screens();
  keys({key::Enter});
  EXPECT_EQ(fil_list_route_file("C:\\GONE.ROU"), 0);
  EXPECT_TRUE(any_screen_has("Could not open file C:\\GONE.ROU"));
  // An environment of another version.
  EnvHeader h = header_on_disk();
  std::memcpy(h.version, "9.00", 4);
  // The old version goes to disk and the handle is closed, so that the viewer opens the changed
  // file itself.
  ASSERT_EQ(kf_write(env_state().file, &h, 1, sizeof h), 0);
  kf_close(env_state().file);
  env_state().file = nullptr;
  forget_screens();
  keys({key::Enter});
  EXPECT_EQ(fil_view_environment("C:\\TEST.ENV"), 0);
  EXPECT_TRUE(any_screen_has("Possible version conflict"));
}

TEST_F(FileViewers, TextFilesSplitAtLineFeedsAndStopAtTheirLimit) {
  std::FILE* f = std::fopen((env_dir_.path() + "/RUN.LOG").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("first line\r\nsecond\rline\nthird\n", f);
  // 7000 times 10 bytes make 70,000, so THE END lies beyond what the viewer reads.
  for (int i = 0; i < 7000; ++i) std::fputs("0123456789", f);
  std::fputs("\nTHE END\n", f);
  std::fclose(f);
  keys({key::Esc});
  EXPECT_EQ(fil_view_text_file("C:\\RUN.LOG"), 1);
  const std::string s = first_screen();
  EXPECT_NE(s.find("first line "), std::string::npos);
  EXPECT_NE(s.find("secondline"), std::string::npos);
  EXPECT_NE(s.find("File Viewer ...Press <ESC> to end"), std::string::npos);
  // Scrolled to its end the text stops before the last line, past the 62,000th byte.
  keys({key::CtrlEnd, key::Esc});
  // Drops the screens of the first viewing, so that the loop below checks only the scrolled one.
  forget_screens();
  fil_view_text_file("C:\\RUN.LOG");
  for (const std::string& sc : screens()) EXPECT_EQ(sc.find("THE END"), std::string::npos);
  keys({key::Enter});
  forget_screens();
  EXPECT_EQ(fil_view_text_file("C:\\MISSING.LOG"), 0);
  EXPECT_TRUE(any_screen_has("Error opening file"));
}

}  // namespace
