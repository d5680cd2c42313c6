// kvtool: command-line access to the desk's data files. Each group of subcommands ("kf",
// "rec", ...) lives in its own cmd_<group>.cpp and registers itself with KVTOOL_GROUP.
#pragma once

#include <string>
#include <vector>

namespace kvtool {

using Args = std::vector<std::string>;  // the words after the group name

struct Group {
  const char* name;
  const char* usage;  // one or more lines shown by "kvtool help"
  int (*run)(const Args& args);
};

struct Registrar {
  explicit Registrar(const Group& g);
};

// Prints "kvtool: <message>" to stderr and returns the exit status 1, for `return fail(...)`.
int fail(const std::string& message);

}  // namespace kvtool

#define KVTOOL_GROUP(ident, name, usage, fn) \
  static const ::kvtool::Registrar kvtool_registrar_##ident({name, usage, fn})
