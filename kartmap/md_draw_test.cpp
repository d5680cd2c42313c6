#include "kartmap/md_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kartmap/md_font.h"
#include "kartmap/md_handle.h"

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
  // Codes outside the table get their number; a buffer of 30 holds the longest text whole.
  const struct {
    std::int16_t status;
    const char* text;
  } texts[] = {{21, "KartDraw Error #21"}, {-10, "KartDraw Error #-10"}, {11, "FeaturePart hook not bound"},
               {2, "hook returned non-zero status"}};
  for (const auto& t : texts) {
    h->status = t.status;
    char buffer[30];
    EXPECT_STREQ(mdErrorText(h, buffer, sizeof buffer), t.text);
  }
  // The label limits size the label area: fixed while a drawing lasts, whatever the value.
  h->drawing = 1;
  EXPECT_EQ(mdSetMaxLineLabels(h, -3), kMdWhileDrawing);
  EXPECT_EQ(mdSetMaxPointLabels(h, 3), kMdWhileDrawing);
  h->drawing = 0;
  EXPECT_EQ(mdSetMaxLineLabels(h, -3), kMdBadValue);
  EXPECT_EQ(mdSetMaxLineLabels(h, 3), 0);
  KartDrawHandle* freed = mdCreate(nullptr, nullptr, nullptr, &ops, 1000);
  mdFree(freed);
  EXPECT_STREQ(mdErrorText(nullptr, nullptr, 0), "Not a valid KartDraw handle");
  EXPECT_EQ(mdStatus(nullptr), kMdNotHandle);
  EXPECT_EQ(mdSetCenter(nullptr, 1, 2), kMdNotHandle);
  mdFree(h);
}

}  // namespace

namespace {

// A scripted database and a recording device: the world is the device (identity transform).
struct Feat {
  std::int16_t kind;  // 0 point, 1 line, 2 area
  std::vector<std::int32_t> xy;
  std::int16_t style = 1;
  std::string name = "";  // its label; "FAIL" makes GetAttribute fail
  std::int16_t rank = 0;
};
struct Label {
  std::int32_t x, y, angle;
  std::string text;
};
struct Script {
  std::vector<Feat> feats;
  std::vector<std::size_t> order;
  std::size_t at = 0, done = 0;  // the feature and its points delivered
  std::string log;
  std::vector<Label> labels;
};
Script* script = nullptr;

int retrieve_begin(void*, std::int16_t, std::int32_t*, std::int32_t*, std::uint32_t mask) {
  script->order.clear();
  for (std::size_t i = 0; i < script->feats.size(); ++i) {
    const int k = script->feats[i].kind;
    if ((k == 0 && (mask & 1)) || (k == 1 && (mask & 6)) || (k == 2 && (mask & 0x60))) script->order.push_back(i);
  }
  script->at = script->done = 0;
  return 0;
}
int feature_part(void*, MapFeature* f, std::int16_t room, std::int32_t* pts) {
  if (script->at >= script->order.size()) {
    f->points_now = 0;
    return 0;
  }
  const Feat& ft = script->feats[script->order[script->at]];
  const auto n = static_cast<std::int16_t>(ft.xy.size() / 2);
  const std::int16_t take = std::min<std::int16_t>(room, static_cast<std::int16_t>(n - script->done));
  std::copy(ft.xy.begin() + 2 * static_cast<std::ptrdiff_t>(script->done),
            ft.xy.begin() + 2 * static_cast<std::ptrdiff_t>(script->done + static_cast<std::size_t>(take)), pts);
  script->done += static_cast<std::size_t>(take);
  f->kind = ft.kind;
  f->id[1] = static_cast<std::int32_t>(script->order[script->at]);
  f->rank = ft.rank;
  f->attributes = const_cast<Feat*>(&ft);
  f->parts = 1, f->part = 1, f->part_points = n, f->points_now = take;
  f->points_done = static_cast<std::int16_t>(script->done);
  if (script->done >= static_cast<std::size_t>(n)) ++script->at, script->done = 0;
  return 0;
}
int next_feature(void*) {
  if (script->done > 0) ++script->at, script->done = 0;
  return 0;
}
int plain(void*) { return 0; }
int get_attribute(void*, void* ref, void*, std::int16_t*, std::int16_t size, char* t) {
  const std::string& name = static_cast<const Feat*>(ref)->name;
  if (name == "FAIL") return 9;
  std::snprintf(t, static_cast<std::size_t>(size), "%s", name.c_str());
  return 0;
}
int on_feature(void*, MapFeature*) { return 0; }
int move_to(void*, std::int32_t x, std::int32_t y) { return script->log += "M" + std::to_string(x) + "," + std::to_string(y) + " ", 0; }
int line_to(void*, std::int32_t x, std::int32_t y) { return script->log += "L" + std::to_string(x) + "," + std::to_string(y) + " ", 0; }
int draw_point(void*, std::int32_t x, std::int32_t y) { return script->log += "P" + std::to_string(x) + "," + std::to_string(y) + " ", 0; }
int draw_area(void*, std::int16_t n, std::int16_t* counts, std::int32_t*) {
  return script->log += "A" + std::to_string(n) + ":" + std::to_string(counts[0]) + " ", 0;
}
int draw_text(void*, const char* t, std::int16_t len, std::int32_t x, std::int32_t y, std::int32_t a, KartDrawHandle*) {
  script->labels.push_back({x, y, a, std::string(t, static_cast<std::size_t>(len))});
  return script->log += "T" + std::to_string(x) + "," + std::to_string(y) + ":" + std::string(t, static_cast<std::size_t>(len)) + " ", 0;
}
int shield_size(void*, std::int16_t, std::int32_t* w, std::int32_t* h) { return *w = 28, *h = 22, 0; }
// The label font's sizes: 8 units a character and one more, 10 high; a shield 28 by 22.
int text_size(void*, const char* t, std::int16_t len, std::int32_t* w, std::int32_t* h) {
  return mdTextSize(t, len, 8, 8, w, h, shield_size, nullptr);
}
int feature_style(void*, MapFeature* f, std::int16_t* style) {
  *style = script->feats[static_cast<std::size_t>(f->id[1])].style;
  return 0;
}
int attribute_style(void*, void*, std::int16_t, const char* text, std::int16_t, char* out, std::int16_t size,
                    std::int16_t* len) {
  std::strncpy(out, text, static_cast<std::size_t>(size));
  out[size - 1] = '\0';
  *len = static_cast<std::int16_t>(std::strlen(out));
  return 0;
}
int xform_begin(void*, std::int16_t*, std::int32_t, std::int32_t*, std::int32_t*) { return 0; }
int xform(void*, std::int16_t, std::int16_t*, std::int32_t*) { return 0; }

struct KartDrawPasses : ::testing::Test {
  KartDrawMemoryOps ops = heap();
  KartDrawHandle* h = nullptr;
  Script s;
  void SetUp() override {
    script = &s;
    h = mdCreate(nullptr, nullptr, nullptr, &ops, 64000);
    bind_all(true);
    mdSetDeviceWindow(h, 0, 640, 0, 480, 1, 1);
  }
  void TearDown() override {
    mdFree(h);
    script = nullptr;
  }
  void bind_all(bool with_area) {
    const auto b = [&](int n, auto fn) { mdBindHook(h, n, reinterpret_cast<MdHook>(fn)); };
    b(kMdRetrieveBegin, &retrieve_begin), b(kMdFeaturePart, &feature_part), b(kMdNextFeature, &next_feature);
    b(kMdRetrieveEnd, &plain), b(kMdGetAttribute, &get_attribute), b(kMdDrawBegin, &plain);
    b(kMdFeatureBegin, &on_feature), b(kMdMoveTo, &move_to), b(kMdLineTo, &line_to);
    b(kMdDrawText, &draw_text), b(kMdTextSize, &text_size), b(kMdFeatureStyle, &feature_style);
    b(kMdAttributeStyle, &attribute_style), b(kMdXformBegin, &xform_begin), b(kMdXform, &xform);
    b(kMdDrawPoint, &draw_point);
    if (with_area) b(kMdDrawArea, &draw_area);
  }
  std::string draw() {
    s.log.clear();
    EXPECT_EQ(mdBeginDraw(h), 0);
    mdDraw(h);
    mdEndDraw(h);
    return s.log;
  }
  // A drawing with its labels placed; the labels drawn (the data notice left out) are in
  // s.labels, newest call last. Returns the placement's status.
  int draw_and_label() {
    EXPECT_EQ(mdBeginDraw(h), 0);
    mdDraw(h);
    s.labels.clear();
    const int rc = mdPlaceLabels(h);
    EXPECT_EQ(rc, mdStatus(h));
    mdEndDraw(h);
    return rc;
  }
  std::vector<std::string> label_texts() const {
    std::vector<std::string> t;
    for (const Label& l : s.labels) t.push_back(l.text);
    return t;
  }
};

TEST_F(KartDrawPasses, AreasLinesPointsAndTheNoticeInTheirOrder) {
  s.feats = {{1, {10, 10, 20, 10, 20, 20}},
             {0, {100, 100}},
             {2, {0, 0, 50, 0, 50, 50}},
             {1, {-50, -50, -10, -10}},           // wholly outside: nothing
             {1, {30, 30, 40, 40}, 3},            // label only: not drawn
             {0, {0, 240}},                       // on the window's edge
             {0, {65536 + 100, 100}},             // far off, not wrapped into the window
             {0, {300, 300}, 4}};                 // not drawn
  const std::string log = draw();
  EXPECT_EQ(mdStatus(h), 0);
  const std::string notice = "T6,4:" + std::string(kMdDataNotice) + " ";
  EXPECT_EQ(log, "A1:3 M10,10 L20,10 L20,20 P100,100 " + notice);
  // Lines only: the notice is still drawn.
  mdSetRetrieveMask(h, 0x06);
  EXPECT_EQ(draw(), "M10,10 L20,10 L20,20 " + notice);
  std::int32_t points = 0, segments = 0;
  mdGetStatistics(h, &points, &segments);
  EXPECT_EQ(points, 7);
  EXPECT_EQ(segments, 2);
}

TEST_F(KartDrawPasses, AnAreaTooBigForItsBufferIsSkippedWhole) {
  ASSERT_EQ(mdSetMaxAreaPoints(h, 4), 0);
  s.feats = {{2, {0, 0, 50, 0, 50, 50, 0, 50, 0, 0}}, {2, {0, 0, 60, 0, 60, 60}}};
  mdSetRetrieveMask(h, 0x60);
  EXPECT_EQ(draw().substr(0, 5), "A1:3 ");
}

TEST_F(KartDrawPasses, MissingPiecesAreRefusedOrWarned) {
  EXPECT_EQ(mdDraw(h), kMdSetupMissing);  // not begun
  s.feats = {{1, {10, 10, 20, 10}}, {0, {100, 100}}, {2, {0, 0, 50, 0, 50, 50}}};
  mdBindHook(h, kMdDrawArea, nullptr);
  const std::string log = draw();
  EXPECT_EQ(log.substr(0, 21), "M10,10 L20,10 P100,10");
  KartDrawHandle* bare = mdCreate(nullptr, nullptr, nullptr, &ops, 1000);
  EXPECT_EQ(mdBeginDraw(bare), 10);  // RetrieveBegin is the first required hook
  mdFree(bare);
}

TEST_F(KartDrawPasses, LineLabelsGoByRankUpToTheLimit) {
  ASSERT_EQ(mdSetMaxLineLabels(h, 15), 0);
  // Three interstates first in the data (so last in the entry list), then 20 streets of rank 1,
  // a rank-2 road and one whose style draws it without a label.
  for (int i = 0; i < 3; ++i) s.feats.push_back({1, {100, 20 + 20 * i, 300, 20 + 20 * i}, 1, "I" + std::to_string(i), 0});
  for (int i = 0; i < 20; ++i)
    s.feats.push_back({1, {340, 20 + 20 * i, 600, 20 + 20 * i}, 1, "S" + std::to_string(i), 1});
  s.feats.push_back({1, {100, 300, 300, 300}, 1, "TWO", 2});
  s.feats.push_back({1, {100, 340, 300, 340}, 2, "HIDDEN", 0});
  EXPECT_EQ(draw_and_label(), 0);
  const std::vector<std::string> t = label_texts();
  ASSERT_EQ(t.size(), 15u);
  EXPECT_EQ(t[0], "I2");  // newest first within a rank
  EXPECT_EQ(t[2], "I0");
  EXPECT_EQ(t[3], "S19");
  EXPECT_EQ(t[14], "S8");
  // Placed labels keep their flag for the rest of the drawing: a second placement labels only
  // the ones left over.
  EXPECT_EQ(mdBeginDraw(h), 0);
  mdDraw(h);
  mdPlaceLabels(h);
  s.labels.clear();
  EXPECT_EQ(mdPlaceLabels(h), 0);
  const std::vector<std::string> rest = label_texts();
  ASSERT_EQ(rest.size(), 9u);
  EXPECT_EQ(rest[0], "S7");
  EXPECT_EQ(rest[8], "TWO");
  mdEndDraw(h);
}

TEST_F(KartDrawPasses, LabelsSitOnStraightStretchesReadingLeftToRight) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> xy;
    std::string name;
    std::int16_t step;
    bool labelled;
    std::int32_t x, y, angle;  // where, when labelled (to within 2 pixels / a small angle)
  };
  constexpr std::int32_t k45 = 1 << 29;
  const Case cases[] = {
      {"a run shorter than its label", {100, 100, 110, 100}, "ABC", 5, false, 0, 0, 0},
      {"a straight run, centred", {100, 100, 300, 100}, "ABC", 5, true, 184, 100, 0},
      {"too near the window's top", {100, 475, 300, 475}, "ABC", 5, false, 0, 0, 0},
      {"a line width lifts it", {100, 100, 300, 100}, "ABC", 5, true, 184, 100, 0},
      // A bend of 3 pixels: too much at tolerance 0 and at a label step of 2, not at 5.
      {"a bend within the second tolerance", {100, 100, 150, 103, 200, 100}, "ABCDEFGHI", 5, true, 110, 100, 0},
      {"a bend beyond every tolerance", {100, 100, 150, 103, 200, 100}, "ABCDEFGHI", 2, false, 0, 0, 0},
      {"drawn right to left, turned round", {300, 100, 100, 100}, "ABC", 5, true, 184, 100, 0},
      {"down and left, read up and right", {300, 300, 100, 100}, "ABC", 5, true, 0, 0, k45},
      {"vertical downward, read upward", {200, 300, 200, 100}, "ABC", 5, true, 200, 184, 1 << 30},
      {"a shield stands upright on the middle", {100, 100, 300, 200}, "\x82" "66", 5, true, 200, 150, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mdSetLabelStep(h, c.step);
    mdSetLineWidth(h, std::string(c.what) == "a line width lifts it" ? 5 : 0);
    s.feats = {{1, c.xy, 1, c.name, 0}};
    EXPECT_EQ(draw_and_label(), 0);
    ASSERT_EQ(s.labels.size(), c.labelled ? 1u : 0u);
    if (!c.labelled) continue;
    const Label& l = s.labels[0];
    EXPECT_EQ(l.text, c.name);
    EXPECT_LE(std::abs(l.angle - c.angle), 1 << 20) << l.angle;
    if (c.angle == k45) {
      // Starts from the lower-left end, which the line reaches last.
      EXPECT_LT(l.x, 200);
      EXPECT_LT(l.y, 200);
      continue;
    }
    if (std::string(c.what) == "a line width lifts it") {
      EXPECT_NEAR(l.y, 103, 1);  // half the width plus one, to the reading direction's left
      continue;
    }
    EXPECT_NEAR(l.x, c.x, 2);
    EXPECT_NEAR(l.y, c.y, 2);
  }
}

TEST_F(KartDrawPasses, ALineThatLeavesAndReturnsIsLabelledOnItsLatestRun) {
  // Out through the bottom edge and back in: two runs of one entry; the later one holds the label.
  s.feats = {{1, {100, 50, 400, 50, 400, -50, 500, -50, 500, 50, 600, 50}, 1, "ABCDEFGHI", 0}};
  EXPECT_EQ(draw_and_label(), 0);
  ASSERT_EQ(s.labels.size(), 1u);
  EXPECT_NEAR(s.labels[0].x, 509, 2);
  EXPECT_NEAR(s.labels[0].y, 50, 1);
  // Delivered in pieces of three points the line keeps one entry: one label at most.
  ASSERT_EQ(mdSetMaxAreaPoints(h, 3), 0);
  s.feats = {{1, {100, 100, 300, 100, 400, 100, 410, 200, 600, 200, 620, 200}, 1, "AB", 0}};
  EXPECT_EQ(draw_and_label(), 0);
  EXPECT_EQ(s.labels.size(), 1u);
}

TEST_F(KartDrawPasses, PointLabelsStandAbovePointsInsideTheWindow) {
  ASSERT_EQ(mdSetPointLabelOffset(h, 0, 4), 0);
  s.feats = {{0, {2, 100}, 1, "A"},            // its label would cross the left edge
             {0, {200, 200}, 1, "AAA"},        // older of two that would overlap
             {0, {205, 200}, 1, "BBB"},
             {0, {400, 300}, 2, "NONE"},       // style 2: drawn, not labelled
             {0, {500, 300}, 3, "ONLY"}};      // style 3: labelled, not drawn
  EXPECT_EQ(draw_and_label(), 0);
  ASSERT_EQ(label_texts(), (std::vector<std::string>{"ONLY", "BBB"}));
  EXPECT_EQ(s.labels[1].x, 205 - 16);
  EXPECT_EQ(s.labels[1].y, 202);
  EXPECT_EQ(s.labels[1].angle, 0);
  // A line label placed first keeps a point label off its place.
  s.feats = {{0, {200, 100}, 1, "P"}, {1, {100, 103, 300, 103}, 1, "LINE", 0}};
  EXPECT_EQ(draw_and_label(), 0);
  EXPECT_EQ(label_texts(), (std::vector<std::string>{"LINE"}));
}

TEST_F(KartDrawPasses, AFullListLosesLabelsAndAFailingHookStopsPlacing) {
  // Room for the label area and about three lines' entries: the drawing goes on, with -4.
  KartDrawHandle* small = mdCreate(nullptr, nullptr, nullptr, &ops, 260);
  std::swap(h, small);
  bind_all(true);
  mdSetDeviceWindow(h, 0, 640, 0, 480, 1, 1);
  mdSetMaxLineLabels(h, 1);
  mdSetMaxPointLabels(h, 1);
  for (int i = 0; i < 6; ++i) s.feats.push_back({1, {100, 20 + 20 * i, 300, 20 + 20 * i}, 1, "L" + std::to_string(i)});
  EXPECT_EQ(mdBeginDraw(h), 0);
  s.log.clear();
  EXPECT_EQ(mdDraw(h), 0);
  EXPECT_EQ(mdStatus(h), kMdBufferTooSmall);
  EXPECT_NE(s.log.find("M100,120 L300,120"), std::string::npos);  // the last line is still drawn
  s.labels.clear();
  EXPECT_EQ(mdPlaceLabels(h), 0);
  ASSERT_EQ(s.labels.size(), 1u);
  EXPECT_NE(s.labels[0].text, "L5");  // the lines that found no room have no label
  mdEndDraw(h);
  mdFree(h);
  h = small;
  // A failing GetAttribute: status 2; the label drawn before it stays, point labels are not tried.
  s.feats = {{0, {500, 400}, 1, "P"}, {1, {100, 100, 300, 100}, 1, "FAIL"}, {1, {100, 200, 300, 200}, 1, "OK"}};
  EXPECT_EQ(draw_and_label(), kMdHookFailed);
  EXPECT_EQ(mdHookStatus(h), 9);
  EXPECT_EQ(label_texts(), (std::vector<std::string>{"OK"}));
}

// An entry takes 52 bytes of the list on every host: 200 bytes below the label area hold three
// point entries, and the fourth point finds no room.
TEST_F(KartDrawPasses, ALabelEntryTakesItsFiftyBytes) {
  KartDrawHandle* small = mdCreate(nullptr, nullptr, nullptr, &ops, 200 + 12 * 2);
  std::swap(h, small);
  bind_all(true);
  mdSetDeviceWindow(h, 0, 640, 0, 480, 1, 1);
  mdSetMaxLineLabels(h, 1);
  mdSetMaxPointLabels(h, 1);
  for (const int points : {3, 4}) {
    s.feats.clear();
    for (int i = 0; i < points; ++i) s.feats.push_back({0, {100 + 50 * i, 100}, 1, "P"});
    ASSERT_EQ(mdBeginDraw(h), 0);
    EXPECT_EQ(mdDraw(h), 0);
    EXPECT_EQ(mdStatus(h), points == 3 ? 0 : kMdBufferTooSmall) << points;
    mdEndDraw(h);
  }
  mdFree(h);
  h = small;
}

}  // namespace
