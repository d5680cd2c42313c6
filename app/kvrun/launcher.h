// The launcher's decisions, kept apart from process handling so they can be read in one place.
#pragma once

#include <optional>
#include <string>

namespace kvrun {

// What the launcher does after the desk has ended with `code`.
struct Step {
  enum Kind { Restart, Finish } kind;
  int exit_code;       // the launcher's own exit code when kind is Finish
  const char* notice;  // text shown before a restart, null otherwise
};

Step after_desk_exit(int code);

// The environment variable that carries a notice to the desk started after it; the desk shows
// it in a message box once it is back.
inline constexpr char kNoticeVariable[] = "KVDESK_NOTICE";

// The desk's executable: KVDESK_EXE when set and not empty, else "kvdesk" in the directory of
// the launcher itself (`self` is the launcher's own path).
std::string desk_path(const char* env_value, const std::string& self);

}  // namespace kvrun
