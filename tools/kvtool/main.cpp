/*
 * Passes a command line on to one of the registered groups. The registrars fill one shared table
 * during static initialization, before main looks up the first word in it. The group gets the
 * words after that, and its result becomes the exit status.
 */
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "tools/kvtool/kvtool.h"

namespace kvtool {
namespace {
// Built on first use, so the table exists whichever registrar runs first.
std::map<std::string, Group>& groups() {
  static std::map<std::string, Group> g;
  return g;
}

int usage(FILE* out) {
  std::fprintf(out, "usage: kvtool <group> <command> [arguments]\n");
  for (const auto& [name, g] : groups()) std::fprintf(out, "%s\n", g.usage);
  return out == stdout ? 0 : 2;
}
}  // namespace

Registrar::Registrar(const Group& g) { groups()[g.name] = g; }

int fail(const std::string& message) {
  std::fprintf(stderr, "kvtool: %s\n", message.c_str());
  return 1;
}

}  // namespace kvtool

int main(int argc, char** argv) {
  using namespace kvtool;
  if (argc < 2) return usage(stderr);
  if (!std::strcmp(argv[1], "help") || !std::strcmp(argv[1], "--help")) return usage(stdout);
  auto it = groups().find(argv[1]);
  if (it == groups().end()) {
    std::fprintf(stderr, "kvtool: unknown group \"%s\"\n", argv[1]);
    return usage(stderr);
  }
  Args args(argv + 2, argv + argc);
  return it->second.run(args);
}
