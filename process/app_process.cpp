/*
 * Keeps the process-wide state in one place: the status word, the display hooks, the cursor
 * position and the fatal-exit guard. A break travels in two steps: the signal handler only raises
 * the flag, and the next poll turns it into status 900. Allocation failures end in the fatal exit,
 * which resets the screen through the hooks before it prints. The display side registers those
 * hooks, and without them the calls still work.
 */
#include "process/app_process.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <string>

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_process.h"

namespace {

struct ProcessState {
  std::int16_t status = 0;
  AppTextScreenHook text_screen = nullptr;
  AppKeyWaitingHook key_waiting = nullptr;
  AppTextCursorHook text_cursor = nullptr;
  int cursor_row = 1, cursor_column = 1;
  bool in_fatal_exit = false;
};

// A local static is built on first use, so code that runs before main can already call in here.
ProcessState& process() {
  static ProcessState state;
  return state;
}

}  // namespace

std::int16_t& app_status() { return process().status; }

void app_set_text_screen_hook(AppTextScreenHook hook) { process().text_screen = hook; }

void app_fatal_exit(const char* text) {
  ProcessState& p = process();
  // A fault inside the screen reset must not come back here for ever.
  if (!p.in_fatal_exit) {
    // Set before the hook runs, so a nested fatal exit skips the reset and goes straight to the
    // message.
    p.in_fatal_exit = true;
    if (p.text_screen) p.text_screen();
    app_set_text_cursor(1, 1);
  }
  std::fprintf(stderr, "%s\n", text ? text : "");
  std::fflush(stderr);
  dos::dos_exit(dos::kExitFatal);
}

void* mem_alloc_or_exit(std::uint16_t bytes) {
  // malloc(0) may return null, which would pass for exhausted memory, so one byte is asked for
  // instead.
  void* p = std::malloc(bytes ? bytes : 1);
  if (!p) app_fatal_exit("(4004) Memory allocation error");
  return p;
}

void* mem_halloc_or_exit(std::uint32_t count, std::uint16_t size) {
  // The product is formed in 64 bits, where the largest count and size cannot wrap to a small
  // block. A size beyond SIZE_MAX takes the same path as a failed malloc.
  const std::uint64_t bytes = static_cast<std::uint64_t>(count) * size;
  void* p = bytes > SIZE_MAX ? nullptr : std::malloc(bytes ? static_cast<std::size_t>(bytes) : 1);
  if (!p) app_fatal_exit("(4004) Memory allocation error");
  return p;
}

void app_install_break_handler() {
  dos::install_break_handler(app_break_signal_handler);
  dos::clear_break();
}

void app_break_signal_handler(int) {
  dos::signal_break();
  // Some systems reset a signal to its default action on delivery; without this the second Ctrl-C
  // would end the process there.
  std::signal(SIGINT, app_break_signal_handler);
}

void app_poll_break() {
  ProcessState& p = process();
  if (p.key_waiting && p.key_waiting()) {
    std::fputs("\r", stdout);
    std::fflush(stdout);
  }
  if (dos::break_flag()) {
    // Replaces whatever status was pending.
    p.status = 900;
    dos::clear_break();
  }
}

std::int16_t app_break_flag() { return dos::break_flag() ? 1 : 0; }

void app_set_break_flag(std::int16_t value) {
  if (value) {
    dos::signal_break();
  } else {
    dos::clear_break();
  }
}

void app_set_key_waiting_hook(AppKeyWaitingHook hook) { process().key_waiting = hook; }

int app_current_directory(char* out) {
  // On failure the caller gets an empty text, not stale characters.
  out[0] = '\0';
  const char drive = dos::current_drive();
  const auto dir = dos::current_directory();
  if (!dir) return 15;  // invalid drive
  std::string text{drive, ':'};
  if (!dir->empty()) text += "\\" + *dir;
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // 67 characters and the NUL fill the 68 the caller provides.
  if (text.size() > 67) text.resize(67);  // DOS keeps 63 characters of directory
  std::memcpy(out, text.c_str(), text.size() + 1);
  return 0;
}

void app_set_text_cursor_hook(AppTextCursorHook hook) { process().text_cursor = hook; }

void app_set_text_cursor(int row, int column) {
  ProcessState& p = process();
  // Stored before the hook is called, so the position can be read back even when none is
  // registered.
  p.cursor_row = row;
  p.cursor_column = column;
  if (p.text_cursor) p.text_cursor(row - 1, column - 1);
}

void app_text_cursor(int& row, int& column) {
  row = process().cursor_row;
  column = process().cursor_column;
}

int txt_rtrim(char* text, int length) {
  // A negative length counts as 0 and still writes a NUL at text[0].
  int n = length < 0 ? 0 : length;
  while (n > 0 && text[n - 1] == ' ') --n;
  text[n] = '\0';
  return n;
}

int app_bsearch(const void* key, const void* array, int count, int size, AppCompare compare,
                int* position) {
  const auto* base = static_cast<const unsigned char*>(array);
  // Elements before low are less than the key, those from high on are greater. For 25 in {10, 20,
  // 30, 40, 50}, 30 sets high to 2, 20 sets low to 2, and position is 2. Among equal elements, the
  // one the halving meets first is returned.
  int low = 0, high = count < 0 ? 0 : count;
  while (low < high) {
    const int mid = low + (high - low) / 2;
    const int c = compare(key, base + static_cast<std::ptrdiff_t>(mid) * size);
    if (c == 0) {
      *position = mid;
      return 1;
    }
    if (c < 0) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  *position = low;
  return 0;
}
