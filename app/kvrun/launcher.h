// The launcher's decisions, kept apart from process handling so they can be read in one place.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kvrun {

// The desk's exit code that hands over to the router.
inline constexpr int kRouterExit = 72;

// What the launcher does after the desk has ended with `code`.
struct Step {
  enum Kind { Restart, Finish, RunRouter } kind;
  int exit_code;       // the launcher's own exit code when kind is Finish
  const char* notice;  // text shown before a restart, null otherwise
};

// `router_installed`: KVRUN_ROUTER names a router command, so a hand-over to the router runs it
// instead of telling the user that the router is missing.
Step after_desk_exit(int code, bool router_installed = false);

// The environment variable that carries a notice to the desk started after it; the desk shows
// it in a message box once it is back.
inline constexpr char kNoticeVariable[] = "KVDESK_NOTICE";

// The environment variable naming the router command: a program and its arguments separated by
// blanks. It is split here and started directly, never through a shell, so nothing in it is
// expanded or interpreted.
inline constexpr char kRouterVariable[] = "KVRUN_ROUTER";

// The words of a router command; empty when the variable is unset or blank.
std::vector<std::string> router_command(const char* env_value);

// The notice after the router has ended with `code` (0: none, the router's own message reaches
// the desk through its request record), or could not be started at all (`code` < 0).
std::optional<std::string> router_notice(int code);

// The desk's executable: KVDESK_EXE when set and not empty, else "kvdesk" in the directory of
// the launcher itself (`self` is the launcher's own path).
std::string desk_path(const char* env_value, const std::string& self);

}  // namespace kvrun
