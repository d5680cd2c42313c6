// Any bytes as a script: parsed to commands or refused with a message, never more.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/headless/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<display::headless::Command> commands;
  std::string error;
  const bool ok = display::headless::parse_script(
      std::string_view(reinterpret_cast<const char*>(data), size), commands, error);
  if (!ok && error.empty()) __builtin_trap();  // a refusal always says why
  if (!ok && !commands.empty()) __builtin_trap();
  return 0;
}
