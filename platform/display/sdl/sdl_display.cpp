// The screen in an SDL window: the picture scaled to the window's size (opened at a whole
// factor), the pointer drawn over it, keyboard and mouse turned into the codes the desk reads.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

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

// Sound libraries write their complaints (no sound card, no sound server) straight to the
// terminal. While the sound device is opened or closed those go nowhere: a desk without sound
// simply plays no tone, as a PC without a speaker would.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(2);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, 2);
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    ::close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

// An X protocol error arrives long after the request that caused it, and Xlib's own handler
// (which SDL's chains to) ends the program with exit status 1. The errors the desk can meet are
// of that kind: a request SDL queued for a window that is already gone (at shut-down, or taken
// away by another client). None of them is worth the dispatcher's unsaved work, so every one is
// passed over. The handler goes in before SDL opens its display, so SDL's handler chains to it
// and puts it back when it closes. Xlib is reached through the loader, as SDL reaches it: the
// desk needs no X headers or library of its own, and without Xlib there is nothing to handle.
int pass_over_x_error(void*, void*) { return 0; }

void keep_x_errors_from_ending_the_desk() {
  using Handler = int (*)(void*, void*);
  using SetHandler = Handler (*)(Handler);
  static void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);  // held for the process's life
  if (xlib == nullptr) return;
  if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetErrorHandler"))) set(pass_over_x_error);
}

class SdlDriver final : public detail::Driver {
 public:
  ~SdlDriver() override {
    close_audio();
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
    keep_x_errors_from_ending_the_desk();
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
    // The user may size the window as any other: the picture follows (fit_window).
    window_ = SDL_CreateWindow("kvdesk", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kWidth * scale_, kHeight * scale_, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!window_) {
      error = std::string("cannot open a window: ") + SDL_GetError();
      return false;
    }
    if (!relayout()) {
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
    if (SDL_GetMouseFocus() == window_)
      SDL_WarpMouseInWindow(window_, (fit_.col[x] + fit_.col[x + 1]) / 2, (fit_.row[y] + fit_.row[y + 1]) / 2);
  }

  // The PC speaker's square wave. The desk's error beep asks for the shortest tone there is,
  // which a sound card would make a click; every tone lasts at least kMinToneMs so it is heard.
  // The sound device is open only while a tone plays.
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
    audio_until_ = SDL_GetTicks() + Uint32(len_ms + kAudioLingerMs);
  }

  bool pump(int timeout_ms) override {
    SDL_Event e;
    if (timeout_ms != 0) {
      int got = 0;
      // A wait without a limit first waits out the tone, then lets the sound device go.
      while (audio_ && timeout_ms < 0 && !got) {
        const Uint32 now = SDL_GetTicks();
        if (SDL_TICKS_PASSED(now, audio_until_)) {
          close_audio_when_done();
          break;
        }
        got = SDL_WaitEventTimeout(&e, int(audio_until_ - now));
      }
      if (!got) got = timeout_ms < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout_ms);
      if (got) handle(e);
    }
    while (SDL_PollEvent(&e)) handle(e);
    close_audio_when_done();
    return true;
  }

  void present(const Rect* rects, int count) override {
    if (hidden_) return;  // shown again, the window is painted whole
    SDL_Surface* target = begin();
    if (!target) return;
    SDL_Rect out[3];
    int n = 0;
    for (int i = 0; i < count && i < 3; ++i) {
      const Rect& r = rects[i];
      if (r.empty()) continue;
      draw(target, r);
      out[n++] = SDL_Rect{fit_.col[r.x0], fit_.row[r.y0], fit_.col[r.x1 + 1] - fit_.col[r.x0],
                          fit_.row[r.y1 + 1] - fit_.row[r.y0]};
    }
    finish(target, out, n);
  }

 private:
  static constexpr int kMinToneMs = 60, kMaxToneMs = 2000;
  static constexpr int kAudioLingerMs = 150;  // the device's own buffer plays out meanwhile
  static constexpr Sint16 kToneLevel = 2500;

  // Opens the sound device for a tone; false when there is none (then never asked again).
  bool open_audio() {
    if (audio_) return true;
    if (audio_failed_) return false;
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      audio_failed_ = true;
      return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!audio_) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      audio_failed_ = true;
      return false;
    }
    audio_rate_ = have.freq;
    SDL_PauseAudioDevice(audio_, 0);
    return true;
  }

  void close_audio() {
    if (!audio_) return;
    QuietStderr quiet;
    SDL_CloseAudioDevice(audio_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_ = 0;
  }

  // Once the tone had its time the device goes (a device that stalled goes all the same).
  void close_audio_when_done() {
    if (audio_ && SDL_TICKS_PASSED(SDL_GetTicks(), audio_until_)) close_audio();
  }

  // Lays the picture out for the window's present size. The window's own surface takes the
  // picture directly when it has 32-bit pixels; any other gets it through a copy of ours of the
  // same size, converted by SDL.
  bool relayout() {
    SDL_Surface* win = SDL_GetWindowSurface(window_);
    if (!win) return false;
    fit_ = fit_window(win->w, win->h);
    const bool direct = win->format->BytesPerPixel == 4;
    if (shadow_ && (direct || shadow_->w != win->w || shadow_->h != win->h)) {
      SDL_FreeSurface(shadow_);
      shadow_ = nullptr;
    }
    if (!direct && !shadow_) {
      shadow_ = SDL_CreateRGBSurfaceWithFormat(0, win->w, win->h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (!shadow_) return false;
    }
    return true;
  }

  // The surface to draw into, locked; null when there is none. A window that changed its size
  // since the last layout is laid out again first (SDL makes it a new surface).
  SDL_Surface* begin() {
    SDL_Surface* win = SDL_GetWindowSurface(window_);
    if (!win) return nullptr;
    if (win->w != fit_.win_w || win->h != fit_.win_h) {
      if (!relayout()) return nullptr;
      win = SDL_GetWindowSurface(window_);
      if (!win) return nullptr;
    }
    SDL_Surface* target = shadow_ ? shadow_ : win;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return nullptr;
    return target;
  }

  void finish(SDL_Surface* target, SDL_Rect* rects, int n) {
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (n == 0) return;
    SDL_Surface* win = SDL_GetWindowSurface(window_);
    if (!win) return;
    // Only what lies inside the window's surface goes out: the X server refuses an update
    // larger than the picture it was given.
    int k = 0;
    const SDL_Rect bounds{0, 0, win->w, win->h};
    for (int i = 0; i < n; ++i) {
      SDL_Rect r;
      if (SDL_IntersectRect(&rects[i], &bounds, &r)) rects[k++] = r;
    }
    if (k == 0) return;
    if (target == shadow_)
      for (int i = 0; i < k; ++i) {
        SDL_Rect dst = rects[i];
        SDL_BlitSurface(shadow_, &rects[i], win, &dst);
      }
    SDL_UpdateWindowSurfaceRects(window_, rects, k);
  }

  void draw(SDL_Surface* target, const Rect& r) {
    std::uint32_t lut[16];
    for (int i = 0; i < 16; ++i) {
      const std::uint32_t c = rgb_of_index(std::uint8_t(i));
      lut[i] = SDL_MapRGB(target->format, Uint8(c >> 16), Uint8(c >> 8), Uint8(c));
    }
    auto* px = static_cast<std::uint32_t*>(target->pixels);
    const std::size_t pitch = std::size_t(target->pitch) / 4;
    render_rect(framebuffer(), lut, fit_, r, px, pitch);
    if (mouse_visible())
      render_pointer(mouse_x(), mouse_y(), SDL_MapRGB(target->format, 0, 0, 0),
                     SDL_MapRGB(target->format, 255, 255, 255), fit_, r, px, pitch);
  }

  // The whole window: the black bars around the picture and the picture.
  void repaint_all() {
    if (hidden_) return;
    SDL_Surface* target = begin();
    if (!target) return;
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    draw(target, Rect{0, 0, kWidth - 1, kHeight - 1});
    SDL_Rect all{0, 0, fit_.win_w, fit_.win_h};
    finish(target, &all, 1);
  }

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
        switch (e.window.event) {
          case SDL_WINDOWEVENT_HIDDEN:
          case SDL_WINDOWEVENT_MINIMIZED:
            hidden_ = true;
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED:
            if (relayout()) repaint_all();
            break;
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
            hidden_ = false;
            repaint_all();
            break;
          default:
            break;
        }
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
        push_move(fit_.screen_x(e.motion.x), fit_.screen_y(e.motion.y));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const std::uint16_t b = button_of(e.button.button);
        if (!b) break;
        const int x = fit_.screen_x(e.button.x), y = fit_.screen_y(e.button.y);
        if (e.type == SDL_MOUSEBUTTONDOWN) push_press(x, y, b);
        else push_release(x, y, b);
        break;
      }
      default:
        break;
    }
  }

  SDL_Window* window_ = nullptr;
  SDL_Surface* shadow_ = nullptr;  // only for a window surface that is not 32-bit
  Fit fit_;
  bool hidden_ = false;  // minimised or unmapped: nothing to draw into
  SDL_AudioDeviceID audio_ = 0;
  bool audio_failed_ = false;
  int audio_rate_ = 22050;
  Uint32 audio_until_ = 0;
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
