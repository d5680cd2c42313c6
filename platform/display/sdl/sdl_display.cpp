// The screen in an SDL window: the picture scaled by a whole factor, the pointer drawn over
// it, keyboard and mouse turned into the codes the desk reads.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/display/cp437.h"
#include "platform/display/display.h"
#include "platform/display/driver.h"
#include "platform/display/keys.h"
#include "platform/display/render.h"
#include "platform/display/sdl/sdl_keys.h"

namespace display {
namespace {

constexpr int kMaxScale = 8;

int scale_from_env(bool& given) {
  given = false;
  const char* v = std::getenv("KVDESK_SCALE");
  if (!v || !*v) return 0;
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  if (*end || n < 1 || n > kMaxScale) {
    std::fprintf(stderr, "kvdesk: KVDESK_SCALE \"%s\" is not 1..%d; the window picks its own\n", v,
                 kMaxScale);
    return 0;
  }
  given = true;
  return int(n);
}

std::uint16_t button_of(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return kLeft;
    case SDL_BUTTON_RIGHT: return kRight;
    case SDL_BUTTON_MIDDLE: return kMiddle;
    default: return 0;
  }
}

class SdlDriver final : public detail::Driver {
 public:
  ~SdlDriver() override {
    if (audio_) SDL_CloseAudioDevice(audio_);
    if (audio_ || audio_failed_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (shadow_) SDL_FreeSurface(shadow_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
  }

  bool init(std::string& error) {
    // The DOS layer owns SIGINT (the break flag); SDL must not turn it into a quit.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The picture is made in software already; copying it through OpenGL would only add a
    // driver and its threads.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = std::string("cannot open a window: ") + SDL_GetError();
      return false;
    }
    bool given = false;
    scale_ = scale_from_env(given);
    if (!given) {
      SDL_Rect usable{0, 0, kWidth, kHeight};
      if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, kWidth, kHeight};
      scale_ = std::clamp(std::min(usable.w / kWidth, usable.h / kHeight), 1, kMaxScale);
    }
    window_ = SDL_CreateWindow("kvdesk", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kWidth * scale_, kHeight * scale_, SDL_WINDOW_SHOWN);
    if (!window_) {
      error = std::string("cannot open a window: ") + SDL_GetError();
      return false;
    }
    shadow_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth * scale_, kHeight * scale_, 32,
                                             SDL_PIXELFORMAT_ARGB8888);
    if (!shadow_) {
      error = std::string("cannot make the screen picture: ") + SDL_GetError();
      return false;
    }
    // The desk draws its own pointer, as the mouse driver did.
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    return true;
  }

  int scale() const override { return scale_; }

  void warp(int x, int y) override {
    // Only while the host pointer is over the window, so the desk never drags it out of
    // another program's window.
    if (SDL_GetMouseFocus() == window_) SDL_WarpMouseInWindow(window_, x * scale_ + scale_ / 2, y * scale_ + scale_ / 2);
  }

  // The PC speaker's square wave. The desk's error beep asks for the shortest tone there is,
  // which a sound card would make a click; every tone lasts at least kMinToneMs so it is heard.
  // Without a sound device the tone is silently left out, as a PC without a speaker would.
  void tone(int hz, int ms) override {
    if (hz < 20 || hz > 20000 || !open_audio()) return;
    // A tone still playing is not stacked on: a burst of refused keys beeps once.
    if (SDL_GetQueuedAudioSize(audio_) > 0) return;
    const int len_ms = std::clamp(ms, kMinToneMs, kMaxToneMs);
    std::vector<Sint16> samples(std::size_t(audio_rate_) * std::size_t(len_ms) / 1000);
    const double half = double(audio_rate_) / (2.0 * hz);
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = (int(double(i) / half) % 2) ? Sint16(-kToneLevel) : Sint16(kToneLevel);
    SDL_QueueAudio(audio_, samples.data(), Uint32(samples.size() * sizeof(Sint16)));
  }

  bool pump(int timeout_ms) override {
    SDL_Event e;
    if (timeout_ms != 0) {
      const int got = timeout_ms < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout_ms);
      if (got) handle(e);
    }
    while (SDL_PollEvent(&e)) handle(e);
    return true;
  }

  void present(const Rect* rects, int count) override {
    SDL_Rect out[3];
    int n = 0;
    SDL_Surface* target = begin();
    if (!target) return;
    for (int i = 0; i < count && i < 3; ++i) {
      draw(target, rects[i]);
      out[n++] = SDL_Rect{rects[i].x0 * scale_, rects[i].y0 * scale_,
                          (rects[i].x1 - rects[i].x0 + 1) * scale_, (rects[i].y1 - rects[i].y0 + 1) * scale_};
    }
    finish(target, out, n);
  }

 private:
  static constexpr int kMinToneMs = 60, kMaxToneMs = 2000;
  static constexpr Sint16 kToneLevel = 2500;

  // Opens the sound device the first time a tone is asked for; false when there is none.
  bool open_audio() {
    if (audio_) return true;
    if (audio_failed_) return false;
    audio_failed_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!audio_) return false;
    audio_failed_ = false;
    audio_rate_ = have.freq;
    SDL_PauseAudioDevice(audio_, 0);
    return true;
  }

  // The picture is drawn straight into the window's own 32-bit surface when it has one of the
  // full size; any other surface gets it through a copy of ours, converted by SDL.
  SDL_Surface* begin() {
    SDL_Surface* win = SDL_GetWindowSurface(window_);
    if (!win) return nullptr;
    const bool direct = win->format->BytesPerPixel == 4 && win->w >= kWidth * scale_ &&
                        win->h >= kHeight * scale_;
    SDL_Surface* target = direct ? win : shadow_;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return nullptr;
    return target;
  }

  void finish(SDL_Surface* target, SDL_Rect* rects, int n) {
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (n == 0) return;
    if (target == shadow_) {
      SDL_Surface* win = SDL_GetWindowSurface(window_);
      if (!win) return;
      for (int i = 0; i < n; ++i) {
        SDL_Rect dst = rects[i];
        SDL_BlitSurface(shadow_, &rects[i], win, &dst);
      }
    }
    SDL_UpdateWindowSurfaceRects(window_, rects, n);
  }

  void draw(SDL_Surface* target, const Rect& r) {
    std::uint32_t lut[16];
    for (int i = 0; i < 16; ++i) {
      const std::uint32_t c = rgb_of_index(std::uint8_t(i));
      lut[i] = SDL_MapRGB(target->format, Uint8(c >> 16), Uint8(c >> 8), Uint8(c));
    }
    auto* px = static_cast<std::uint32_t*>(target->pixels);
    const std::size_t pitch = std::size_t(target->pitch) / 4;
    render_rect(framebuffer(), lut, scale_, r, px, pitch);
    if (mouse_visible())
      render_pointer(mouse_x(), mouse_y(), SDL_MapRGB(target->format, 0, 0, 0),
                     SDL_MapRGB(target->format, 255, 255, 255), scale_, r, px, pitch);
  }

  void repaint_all() {
    SDL_Surface* target = begin();
    if (!target) return;
    draw(target, Rect{0, 0, kWidth - 1, kHeight - 1});
    SDL_Rect all{0, 0, kWidth * scale_, kHeight * scale_};
    finish(target, &all, 1);
  }

  int to_screen(int v, int limit) const { return std::clamp(v / scale_, 0, limit - 1); }

  void queue_code(std::uint16_t code) { push_key(code); }

  void handle(const SDL_Event& e) {
    // A text event belongs to the key before it only when it follows that key directly.
    const bool swallow = swallow_text_;
    const std::uint8_t scan = pending_scan_;
    swallow_text_ = false;
    pending_scan_ = 0;
    switch (e.type) {
      case SDL_QUIT: {
        Event ev;
        ev.kind = EventKind::Close;
        ev.x = std::int16_t(mouse_x()), ev.y = std::int16_t(mouse_y());
        ev.time = ticks_ms();
        push_event(ev);
        break;
      }
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_RESTORED)
          repaint_all();
        break;
      case SDL_KEYDOWN: {
        const auto a = sdl::translate_key(e.key.keysym.scancode, e.key.keysym.mod);
        switch (a.kind) {
          case sdl::KeyAction::None:
            break;
          case sdl::KeyAction::Code:
            queue_code(a.code);
            swallow_text_ = true;
            break;
          case sdl::KeyAction::Text:
            pending_scan_ = a.scan;
            break;
          case sdl::KeyAction::Break:
            raise_break();
            if (a.code) queue_code(a.code);
            swallow_text_ = true;
            break;
        }
        break;
      }
      case SDL_TEXTINPUT: {
        if (swallow) break;
        std::string bytes, why;
        // Characters the code page lacks cannot be typed; the rest of the text still is.
        std::uint8_t first_scan = scan;
        const char* p = e.text.text;
        const std::size_t len = strnlen(p, sizeof e.text.text);
        std::size_t i = 0;
        while (i < len) {
          std::size_t j = i + 1;
          while (j < len && (static_cast<unsigned char>(p[j]) & 0xC0) == 0x80) ++j;
          if (cp437::from_utf8(std::string_view(p + i, j - i), bytes, why) && bytes.size() == 1) {
            const auto ch = static_cast<std::uint8_t>(bytes[0]);
            queue_code(first_scan ? std::uint16_t(first_scan << 8 | ch) : key::of_char(ch));
            first_scan = 0;
          }
          i = j;
        }
        break;
      }
      case SDL_MOUSEMOTION:
        push_move(to_screen(e.motion.x, kWidth), to_screen(e.motion.y, kHeight));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const std::uint16_t b = button_of(e.button.button);
        if (!b) break;
        const int x = to_screen(e.button.x, kWidth), y = to_screen(e.button.y, kHeight);
        if (e.type == SDL_MOUSEBUTTONDOWN) push_press(x, y, b);
        else push_release(x, y, b);
        break;
      }
      default:
        break;
    }
  }

  SDL_Window* window_ = nullptr;
  SDL_Surface* shadow_ = nullptr;
  SDL_AudioDeviceID audio_ = 0;
  bool audio_failed_ = false;
  int audio_rate_ = 22050;
  int scale_ = 1;
  bool swallow_text_ = false;
  std::uint8_t pending_scan_ = 0;
};

}  // namespace

namespace detail {

std::unique_ptr<Driver> make_sdl_driver(std::string& error) {
  auto d = std::make_unique<SdlDriver>();
  if (!d->init(error)) return nullptr;
  return d;
}

}  // namespace detail
}  // namespace display
