/*
 * Drives the loader, the dispatcher and a sample of the stubs against a fake DOS disk and a
 * headless display. A test registers files under DOS names, the fixture's resolver maps those
 * names to scratch files, and the real loader then opens and checks them. Binding state, kernel
 * and hooks are global, so the fixture resets the binding and terminates the kernel before each
 * test and removes its hooks afterwards. Expected codes are often written as sums worked out, such
 * as 12 for 10 plus DOS error 2.
 */
#include "mapview/binding/gk_binding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/display/display.h"

namespace {

namespace fs = std::filesystem;

// Lays out the 14 header bytes low byte first, with the unchecked words left at zero. The version
// is unsigned here so that a case can pass 0x8000 or 0xFFFF, which the loader reads as negative.
std::vector<std::uint8_t> header(std::uint16_t magic, std::uint16_t version, std::uint16_t word6) {
  return {static_cast<std::uint8_t>(magic), static_cast<std::uint8_t>(magic >> 8),
          static_cast<std::uint8_t>(version), static_cast<std::uint8_t>(version >> 8), 0, 0,
          static_cast<std::uint8_t>(word6), static_cast<std::uint8_t>(word6 >> 8), 0, 0, 0, 0, 0, 0};
}

// Files of a fake DOS disk: DOS path -> host file in a scratch directory.
class gk_binding : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run in parallel out of each other's
    // directories.
    dir_ = fs::temp_directory_path() / ("gk_binding_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    gk_binding_reset();
    gk::terminate();
    printed_.clear();
    gk_set_print_string([this](std::string_view t) { printed_ += t; });
    // A name that was not registered resolves to nothing, which the loader reports as 12, file not
    // found.
    gk_set_path_resolver([this](std::string_view p) -> std::optional<std::string> {
      auto it = files_.find(std::string(p));
      if (it == files_.end()) return std::nullopt;
      return it->second;
    });
    display::open(display::Backend::Headless);
  }
  void TearDown() override {
    // The resolver and print hooks capture this fixture, so they must be gone before it is
    // destroyed; nullptr brings the defaults back.
    gk_set_path_resolver(nullptr);
    gk_set_print_string(nullptr);
    gk_set_path_finder(nullptr);
    gk_binding_reset();
    fs::remove_all(dir_);
  }
  // The host file is named after the number of entries so far, and the DOS name is then pointed at
  // it. Putting a known name again therefore replaces its content for the next load. The temporary
  // stream closes at the end of its statement, so the bytes are written out before a load reads
  // them.
  void put(const std::string& dos, const std::vector<std::uint8_t>& bytes) {
    fs::path host = dir_ / std::to_string(files_.size());
    std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    files_[dos] = host.string();
  }
  fs::path dir_;
  std::map<std::string, std::string> files_;
  std::string printed_;
};

TEST_F(gk_binding, HeaderChecks) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::int16_t want;
  };
  const std::vector<Case> cases = {
      {header(0x4841, 0x136, 0x8801), 0},
      {header(0x4841, 0x7FFF, 0x8801), 0},
      {header(0x4841, 0x135, 0x8801), kGkLoadBadHeader},
      {header(0x4841, 0x8000, 0x8801), kGkLoadBadHeader},  // negative version
      {header(0x4841, 0xFFFF, 0x8801), kGkLoadBadHeader},
      {header(0x4148, 0x136, 0x8801), kGkLoadBadHeader},
      {header(0x4841, 0x136, 0x8800), kGkLoadBadHeader},
      {header(0x4841, 0x136, 0x0188), kGkLoadBadHeader},
      {std::vector<std::uint8_t>{0x41, 0x48, 0x36, 0x01, 0, 0, 0x01, 0x88}, kGkLoadBadHeader},  // short
      {{}, kGkLoadBadHeader},
  };
  for (const Case& c : cases) {
    // Without the reset, the load after a good header would be refused with kGkLoadState before
    // its file was looked at.
    gk_binding_reset();
    put("C:\\K.KRN", c.bytes);
    EXPECT_EQ(gk_load_kernel("C:\\K.KRN"), c.want) << cases.size();
    EXPECT_EQ(gk_binding_state().table != nullptr, c.want == 0);
    EXPECT_EQ(gk_binding_state().last_error, c.want);
  }
}

TEST_F(gk_binding, ShippedKernelHeaderLoads) {
  const fs::path krn = fs::path(KV_SOURCE_DIR) / "data" / "gk" / "AHDPLML.KRN";
  files_["D:\\AHDPLML.KRN"] = krn.string();
  EXPECT_EQ(gk_load_kernel("D:\\AHDPLML.KRN"), 0);
  EXPECT_EQ(gk_binding_state().header.version, 0x136);
  // The refusal comes while the table is bound, so loader_fail also passes it to the kernel, where
  // gk_error_info finds it.
  EXPECT_EQ(gk_load_kernel("D:\\AHDPLML.KRN"), kGkLoadState);  // loaded already: nothing changes
  EXPECT_NE(gk_binding_state().table, nullptr);
  std::int16_t fn = 0, code = 0;
  gk_error_info(fn, code);  // the refusal reached the kernel's error word
  EXPECT_EQ(fn, kGkLoaderFunction);
  EXPECT_EQ(code, kGkLoadState);
}

TEST_F(gk_binding, FirstOperationLoadsTheDefaultFile) {
  // No name has been given since the reset, so the dispatcher asks the resolver for the default
  // name. Version 0x140 passes because 0x136 is a minimum and not an exact match.
  put("ahdplml.krn", header(0x4841, 0x140, 0x8801));
  std::int16_t type = 0;
  EXPECT_EQ(gk_display_type(type), 0);
  EXPECT_EQ(type, 6);
  EXPECT_TRUE(printed_.empty());
  EXPECT_NE(gk_binding_state().table, nullptr);
}

TEST_F(gk_binding, EveryOperationReportsAFailedLoad) {
  std::int16_t w = 0, h = 0;
  EXPECT_EQ(gk_device_size(w, h), 12);  // 10 + DOS "file not found"
  EXPECT_EQ(gk_set_color(3), 12);
  // Two operations failed and each tried its own load, hence two messages; the gk_error_info call
  // below adds none.
  EXPECT_EQ(printed_, "Kernel error.\r\nKernel error.\r\n");
  std::int16_t fn = 0, code = 0;
  EXPECT_EQ(gk_error_info(fn, code), 0);
  EXPECT_EQ(fn, 180);
  EXPECT_EQ(code, 12);
  // The file is now found, but version 0x100 is below 0x136, so the code moves from 12 to 16.
  put("ahdplml.krn", header(0x4841, 0x100, 0x8801));
  EXPECT_EQ(gk_move_to(1, 1), kGkLoadBadHeader);
  put("ahdplml.krn", header(0x4841, 0x136, 0x8801));  // the next operation tries again
  EXPECT_EQ(gk_move_to(1, 1), 0);
}

TEST_F(gk_binding, UnloadAndEmptyNames) {
  EXPECT_EQ(gk_load_kernel(""), kGkLoadState);  // nothing loaded
  EXPECT_EQ(gk_binding_state().last_error, kGkLoadState);
  put("C:\\K.KRN", header(0x4841, 0x136, 0x8801));
  ASSERT_EQ(gk_load_kernel("C:\\K.KRN"), 0);
  // Set by hand to stand for a busy kernel. The refusal leaves the table bound, so the unload
  // below succeeds once the count is zero again.
  gk_binding_state().in_use = 1;
  EXPECT_EQ(gk_load_kernel(""), kGkLoadRefused);
  gk_binding_state().in_use = 0;
  gk_set_color(5);
  EXPECT_EQ(gk_load_kernel(""), 0);
  EXPECT_EQ(gk_binding_state().table, nullptr);
  EXPECT_EQ(gk_binding_state().last_error, 0);
  put("ahdplml.krn", header(0x4841, 0x136, 0x8801));
  // The empty name had cleared use_default_name; gk_dispatch sets it again before it loads.
  EXPECT_EQ(gk_fill_at(1), 0);  // after the unload, the default file again
}

// Whatever stands under the kernel's name is refused without a crash: a directory, a file
// of the header's size with nothing valid in it.
TEST_F(gk_binding, HostileKernelFilesAreRefused) {
  fs::create_directories(dir_ / "krn_dir");
  files_["C:\\DIR.KRN"] = (dir_ / "krn_dir").string();
  EXPECT_EQ(gk_load_kernel("C:\\DIR.KRN"), 15);  // 10 + DOS "access denied"
  EXPECT_EQ(gk_binding_state().table, nullptr);
  // Fourteen bytes pass the length check, so it is the field check that refuses this file.
  put("C:\\JUNK.KRN", std::vector<std::uint8_t>(14, 0xFF));
  EXPECT_EQ(gk_load_kernel("C:\\JUNK.KRN"), kGkLoadBadHeader);
  // The resolver succeeds here and the open fails, so the exists test in gk_read_kernel picks 12
  // over 15.
  files_["C:\\GONE.KRN"] = (dir_ / "gone").string();  // named, but no file there
  EXPECT_EQ(gk_load_kernel("C:\\GONE.KRN"), 12);
  if (geteuid() != 0) {  // the superuser reads any file
    put("C:\\LOCKED.KRN", header(0x4841, 0x136, 0x8801));
    fs::permissions(files_["C:\\LOCKED.KRN"], fs::perms::none);
    EXPECT_EQ(gk_load_kernel("C:\\LOCKED.KRN"), 15);
  }
  EXPECT_EQ(gk_load_kernel("C:\\NONE.KRN"), 12);
  EXPECT_EQ(gk_binding_state().last_error, 12);
  EXPECT_EQ(gk_binding_state().table, nullptr);
}

TEST_F(gk_binding, SlotsWithoutAnOperation) {
  put("ahdplml.krn", header(0x4841, 0x136, 0x8801));
  void* none[] = {nullptr};
  // Slot 7 lies inside the table, so the kernel itself answers and records the function number.
  // Slot 600 is stopped by the range check in gk_dispatch, which records nothing, so the error
  // read below still names 7.
  EXPECT_EQ(gk_dispatch(7, none), gk::kErrNoSlot);
  EXPECT_EQ(gk_dispatch(600, none), gk::kErrNoSlot);
  std::int16_t fn = 0, code = 0;
  gk_error_info(fn, code);
  EXPECT_EQ(fn, 7);
  EXPECT_EQ(code, gk::kErrNoSlot);
}

TEST_F(gk_binding, StubsReachTheKernel) {
  put("ahdplml.krn", header(0x4841, 0x136, 0x8801));
  ASSERT_EQ(gk_set_mode(3), 0);
  gk_set_color(12);
  gk_move_to(10, 10);
  gk_line_to(12, 10);
  std::int16_t c = 0;
  gk_read_pixel(11, 10, c);
  EXPECT_EQ(c, 12);
  // Columns 10 to 12 are inclusive, so the saved rectangle is 3 wide and 1 high. Restored at
  // 20,20, its last column lands on x = 22, which is the pixel read back.
  std::vector<std::uint8_t> buf(gk::rect_bytes(3, 1));
  EXPECT_EQ(gk_save_rect(10, 10, 12, 10, buf.data(), buf.size()), 0);
  EXPECT_EQ(gk_restore_rect(20, 20, buf.data(), buf.size(), 1), 0);
  gk_read_pixel(22, 20, c);
  EXPECT_EQ(c, 12);
  std::int16_t w = 0, h = 0;
  EXPECT_EQ(gk_text_extent("ab", w, h), 0);
  // Two characters at 8 pixels each.
  EXPECT_EQ(w, 16);
  EXPECT_EQ(gk_text_screen(0, 1, 1, 25, 80, 7), 0);
  // The window is given from row 1, column 1, while display::cell counts from 0.
  EXPECT_EQ(display::cell(0, 0).attr, 7);
}

TEST_F(gk_binding, GraphicsFilesFoundOrNamedMissing) {
  std::map<std::string, std::string> found;
  gk_set_path_finder([&](std::string_view n) -> std::optional<std::string> {
    auto it = found.find(std::string(n));
    if (it == found.end()) return std::nullopt;
    return it->second;
  });
  std::string dev, krn;
  // With both files missing the device file is the one reported; adding them one at a time then
  // walks through 134 and 0.
  EXPECT_EQ(map_find_graphics_files(dev, krn), 133);
  found["KVGRF.DEV"] = "D:\\KVGRF.DEV";
  EXPECT_EQ(map_find_graphics_files(dev, krn), 134);
  found["AHDPLML.KRN"] = "D:\\AHDPLML.KRN";
  EXPECT_EQ(map_find_graphics_files(dev, krn), 0);
  EXPECT_EQ(dev, "D:\\KVGRF.DEV");
  EXPECT_EQ(krn, "D:\\AHDPLML.KRN");
}

}  // namespace
