// A check for speed work on the drawing code: with KV_BENCH_FRAMES=DIR set, every iteration's
// framebuffer must equal the first one's (the benchmark fails otherwise), and the picture is
// written to DIR/<benchmark name>.fb when the benchmark ends. Two builds are then compared with
// cmp: a faster redraw must leave every pixel as it was. Without the variable nothing is done,
// so the timings are not touched.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/display.h"

namespace bench_frames {

class FrameCheck {
 public:
  // `name` says which benchmark and arguments the picture is of (the file's name).
  FrameCheck(benchmark::State& state, std::string name) : state_(state), name_(std::move(name)) {
    if (const char* d = std::getenv("KV_BENCH_FRAMES"); d != nullptr && d[0] != '\0') dir_ = d;
  }
  FrameCheck(const FrameCheck&) = delete;
  FrameCheck& operator=(const FrameCheck&) = delete;

  // After each iteration's drawing.
  void after_redraw() {
    if (dir_.empty() || failed_) return;
    const std::uint8_t* fb = display::framebuffer();
    const std::size_t n = static_cast<std::size_t>(display::kWidth) * display::kHeight;
    if (first_.empty()) {
      first_.assign(fb, fb + n);
    } else if (std::memcmp(first_.data(), fb, n) != 0) {
      failed_ = true;
      state_.SkipWithError("the picture changed between two iterations");
    }
  }

  ~FrameCheck() {
    if (dir_.empty() || first_.empty()) return;
    const std::string path = dir_ + "/" + name_ + ".fb";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(first_.data(), 1, first_.size(), f);
      std::fclose(f);
    } else {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
    }
  }

 private:
  benchmark::State& state_;
  std::string name_, dir_;
  std::vector<std::uint8_t> first_;
  bool failed_ = false;
};

}  // namespace bench_frames
