#include "app/kvrun/launcher.h"

namespace kvrun {

namespace {

// The sibling programs of the suite, told by the desk's exit code. None of them ships with
// this installation, so all the launcher can do is say so and bring the desk back, which then
// resumes from its saved state.
struct Sibling {
  int code;
  const char* notice;
};

constexpr Sibling kSiblings[] = {
    {72, "The router is not part of this installation."},
    {78, "The report writer is not part of this installation."},
    {74, "Import/export is not part of this installation."},
    {90, "Export to DBF is not part of this installation."},
    {69, "The resource module is not part of this installation."},
};

constexpr int kPlainExit = 99;

}  // namespace

Step after_desk_exit(int code, bool router_installed) {
  if (code == kRouterExit && router_installed) return {Step::RunRouter, 0, nullptr};
  for (const Sibling& s : kSiblings) {
    if (s.code == code) return {Step::Restart, 0, s.notice};
  }
  if (code == kPlainExit) return {Step::Finish, 0, nullptr};
  return {Step::Finish, code, nullptr};
}

std::vector<std::string> router_command(const char* env_value) {
  std::vector<std::string> words;
  if (env_value == nullptr) return words;
  std::string word;
  for (const char* p = env_value;; ++p) {
    if (*p == '\0' || *p == ' ' || *p == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (*p == '\0') break;
    } else {
      word += *p;
    }
  }
  return words;
}

std::optional<std::string> router_notice(int code) {
  if (code == 0) return std::nullopt;
  if (code < 0) return std::string("The router could not be started.");
  return "The router ended with exit code " + std::to_string(code) + ".";
}

std::string desk_path(const char* env_value, const std::string& self) {
  if (env_value != nullptr && env_value[0] != '\0') return env_value;
  std::string::size_type slash = self.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : self.substr(0, slash);
  if (dir.empty()) dir.assign(1, '/');
  // Built in place: GCC 12 at -O2 takes the literal copies here for overlapping ones.
  if (dir.back() != '/') dir += '/';
  dir += "kvdesk";
  return dir;
}

}  // namespace kvrun
