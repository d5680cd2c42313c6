#include "kartmap/md_draw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

KartDrawMemoryOps heap() {
  return {[](std::uint16_t n) { return std::malloc(n == 0 ? 1 : n); }, [](void* b) { std::free(b); },
          [](void* b, int v, std::uint16_t n) { std::memset(b, v, n); }};
}

int ok_hook() { return 0; }

TEST(KartDrawHandle, CreatedWithDefaultsAndFreedForGood) {
  const KartDrawMemoryOps ops = heap();
  EXPECT_EQ(mdCreate(nullptr, nullptr, nullptr, nullptr, 1000), nullptr);
  KartDrawMemoryOps no_fill = ops;
  no_fill.fill = nullptr;
  EXPECT_EQ(mdCreate(nullptr, nullptr, nullptr, &no_fill, 1000), nullptr);
  KartDrawHandle* h = mdCreate(nullptr, nullptr, nullptr, &ops, 64000);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(mdStatus(h), 0);
  EXPECT_EQ(mdCheckHandle(h), 0);
  std::int32_t x = 0, y = 0;
  mdGetRange(h, &x, &y);
  EXPECT_EQ(x, 65535);
  std::int16_t n = 0;
  mdGetDetail(h, &n);
  EXPECT_EQ(n, 4);
  mdGetMaxLineLabels(h, &n);
  EXPECT_EQ(n, 25);
  std::uint32_t mask = 0;
  mdGetRetrieveMask(h, &mask);
  EXPECT_EQ(mask, 103u);
  // Setters refuse values out of range and keep what they had.
  EXPECT_EQ(mdSetRange(h, 0, 5), kMdBadValue);
  EXPECT_EQ(mdSetRange(h, 5, -1), kMdBadValue);
  mdGetRange(h, &x, &y);
  EXPECT_EQ(y, 65535);
  EXPECT_EQ(mdSetDeviceWindow(h, 10, 10, 0, 480, 1, 1), kMdBadValue);
  EXPECT_EQ(md_setup_flags(h) & 0x20u, 0u);
  EXPECT_EQ(mdSetDeviceWindow(h, 0, 640, 0, 480, 1, 1), 0);
  EXPECT_EQ(md_setup_flags(h) & 0x20u, 0x20u);
  // The area buffers: the same capacity keeps the buffer.
  EXPECT_EQ(mdSetMaxAreaPoints(h, 1000), 0);
  EXPECT_EQ(mdSetMaxAreaPoints(h, 1000), 0);
  EXPECT_EQ(mdSetMaxAreaPoints(h, 0), kMdBadValue);
  mdGetMaxAreaPoints(h, &n);
  EXPECT_EQ(n, 1000);
  // The display list: allocations are rounded to 4 and stop short of the end.
  void* a = mdListAlloc(h, 1);
  void* b = mdListAlloc(h, 1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(static_cast<std::uint8_t*>(b) - static_cast<std::uint8_t*>(a), 4);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 4, 0u);
  EXPECT_EQ(mdListAlloc(h, 64000), nullptr);
  EXPECT_EQ(mdDisplayListFull(h), 0);
  EXPECT_EQ(mdFree(h), nullptr);
  KartDrawHandle* none = mdCreate(nullptr, nullptr, nullptr, &ops, 16);
  ASSERT_NE(none, nullptr);
  mdFree(none);
}

TEST(KartDrawHandle, HooksBindBySlotAndSetTheirSetupBits) {
  const KartDrawMemoryOps ops = heap();
  KartDrawHandle* h = mdCreate(nullptr, nullptr, nullptr, &ops, 1000);
  ASSERT_NE(h, nullptr);
  const MdHook fn = reinterpret_cast<MdHook>(&ok_hook);
  EXPECT_EQ(mdBindHook(h, 14, fn), nullptr);
  EXPECT_EQ(md_setup_flags(h), 0u);
  mdBindHook(h, kMdDrawEnd, fn);
  EXPECT_EQ(md_setup_flags(h), 0u);
  mdBindHook(h, kMdRetrieveBegin, nullptr);  // a bit is set even for a null function
  EXPECT_EQ(md_setup_flags(h), 0x1u);
  EXPECT_EQ(mdBindHook(h, kMdDrawEnd, nullptr), fn);
  for (int k : {2, 3, 4, 5, 6, 8, 12, 13, 17, 18, 21, 22, 23, 24}) mdBindHook(h, k, fn);
  mdSetDeviceWindow(h, 0, 640, 0, 480, 1, 1);
  EXPECT_EQ(md_setup_flags(h), 0xFFFFu);
  mdFree(h);
}

TEST(KartDrawHandle, StatusTextsAndLimitsWhileDrawing) {
  const KartDrawMemoryOps ops = heap();
  KartDrawHandle* h = mdCreate(nullptr, nullptr, nullptr, &ops, 1000);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(mdErrorText(h, nullptr, 0), "OK");
  mdSetRange(h, 0, 0);
  EXPECT_STREQ(mdErrorText(h, nullptr, 0), "value outside of valid range");
  char small[10];
  mdSetDetail(h, -1);
  EXPECT_STREQ(mdErrorText(h, small, sizeof small), "value out");
  KartDrawHandle* freed = mdCreate(nullptr, nullptr, nullptr, &ops, 1000);
  mdFree(freed);
  EXPECT_STREQ(mdErrorText(nullptr, nullptr, 0), "Not a valid KartDraw handle");
  EXPECT_EQ(mdStatus(nullptr), kMdNotHandle);
  EXPECT_EQ(mdSetCenter(nullptr, 1, 2), kMdNotHandle);
  mdFree(h);
}

}  // namespace
