// Pops and pushes on a stack file holding the input, and reads a popped block's layout.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "records/state_stack.h"

// Writes the input as the stack file, pops from it, then pushes a small block onto whatever the
// pop left and pops again under another program code.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/kvstack_fuzz_" + std::to_string(::getpid()) + ".tmp";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);

  PstPopped p;
  if (pst_pop_file(path, kProgDesk, p) == PstResult::Ok && !p.block.empty()) {
    PstBlockLayout layout;
    if (pst_block_layout(p.block, layout)) {
      // The volatile read cannot be optimised away, so an accepted layout whose flags end outside
      // the block really touches that byte.
      volatile std::uint8_t last = p.block[layout.layer_flags + kLayerFlagsSize - 1];
      (void)last;
    }
  }
  pst_push_file(path, kProgDesk, "block", 5);
  pst_pop_file(path, 'H', p);
  std::remove(path.c_str());
  return 0;
}
