/*
 * Keeps a table of tagged heap blocks and gives fatal reports one way out. A single shared state
 * object holds the table, the live counts and both hooks: allocation asks the refusal hook, then
 * records the block, and freeing takes the record back.
 */
#include "platform/kit/memory.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <unordered_map>

#include "platform/display/display.h"

namespace kit {

namespace {

struct MemState {
  std::unordered_map<const void*, int> tags;  // live block -> tag
  std::map<int, int> live;                    // tag -> live count
  std::function<bool(int, std::size_t)> refuse;
  std::function<void(int, int, const std::string&)> fatal;
};

// Built on first use, so a caller running during static initialisation still finds the maps
// constructed.
MemState& mem() {
  static MemState s;
  return s;
}

}  // namespace

bool mem_permit(int t, std::size_t bytes) { return !(mem().refuse && mem().refuse(t, bytes)); }

void* mem_alloc(std::size_t bytes, int t) {
  if (!mem_permit(t, bytes)) return nullptr;
  // A request for 0 bytes takes 1, so a null result means refusal or failure.
  void* p = std::calloc(1, bytes ? bytes : 1);
  if (!p) return nullptr;
  mem().tags[p] = t;
  ++mem().live[t];
  return p;
}

void mem_free(void* block) {
  if (!block) return;
  auto it = mem().tags.find(block);
  // A block without a record leaves the counts alone but still goes to the heap.
  if (it != mem().tags.end()) {
    --mem().live[it->second];
    mem().tags.erase(it);
  }
  std::free(block);
}

int mem_live(int t) {
  auto it = mem().live.find(t);
  return it == mem().live.end() ? 0 : it->second;
}

void set_mem_refuse_hook(std::function<bool(int, std::size_t)> hook) { mem().refuse = std::move(hook); }

std::string fatal_error_text(int error_class, int number, int count) {
  char text[96];
  if (error_class == 1 && count != 0)
    std::snprintf(text, sizeof text, "Form kit: Error Number %d in frm_printf() %d.", number, count);
  else
    std::snprintf(text, sizeof text, "Form kit: Error Number %d.", number);
  return text;
}

void set_fatal_hook(std::function<void(int, int, const std::string&)> hook) { mem().fatal = std::move(hook); }

namespace {
[[noreturn]] void fatal_end(int number, int count, const std::string& text) {
  // The hook runs before the display closes, so a throw from it leaves the screen usable.
  if (mem().fatal) mem().fatal(number, count, text);
  display::close();
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  std::exit(0);
}
}  // namespace

void fatal_error(int error_class, int number, int count) {
  fatal_end(number, count, fatal_error_text(error_class, number, count));
}

void fatal_text(const std::string& text) { fatal_end(0, 0, text); }

}  // namespace kit
