/*
 * Drives the choice of an order file with scripted keys: a new name creates the file and makes it
 * current, and Esc leaves the current one alone.
 */
#include "orders/ui/order_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/display/keys.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "shell/param_form_test_util.h"

namespace {

using frm_test::keys;
using frm_test::type;

class OrderFile : public param_test::EnvScreen {};

TEST_F(OrderFile, ChoosingANewNameCreatesTheOrderFile) {
  std::memcpy(env_state().order_dir, "C:\\", 3);
  char path[kOrdFileBuffer];
  // The keys are queued before the call, because the whole dialog runs inside it.
  type("new");
  for (int i = 0; i < 4; ++i) keys({key::Tab});
  keys({key::Enter, key::Enter});  // OK, then Yes to creating it
  ASSERT_EQ(ord_choose_order_file(path), 1);
  EXPECT_STREQ(path, "C:\\NEW.ORD");
  ASSERT_NE(env_state().order_file, nullptr);
  EXPECT_EQ(std::string(env_state().order_name, 8), "NEW     ");
  EXPECT_TRUE(dos::file_exists("C:\\NEW.ORD"));
  EXPECT_TRUE(any_screen_has("Select an Order File"));
  // Nothing chosen: 0 and the file stays current.
  KeyedFile* current = env_state().order_file;
  keys({key::Esc});
  EXPECT_EQ(ord_choose_order_file(path), 0);
  EXPECT_EQ(env_state().order_file, current);
  // The file manager left this file open, so the test closes it and clears the shared pointer.
  kf_close(env_state().order_file);
  env_state().order_file = nullptr;
}

}  // namespace
