// kvrun: runs kvdesk, and when kvdesk hands over to another program of the suite (by its exit
// code) tells the user that program is not installed and starts kvdesk again, which shows the
// notice in a message box when it is back. A hand-over to the router runs the command that
// KVRUN_ROUTER names instead, and then starts the desk again to resume.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/kvrun/launcher.h"

extern char** environ;

namespace {

std::string own_path(const char* argv0) {
  std::vector<char> buf(4096);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n > 0) return std::string(buf.data(), static_cast<std::size_t>(n));
  return argv0 != nullptr ? argv0 : "kvrun";
}

// Runs a program once, with this process's environment and working directory, and returns its
// exit code; a program killed by a signal gives 128 + signal, the shell's convention. -1 when it
// could not be started at all. A bare program name is looked up along PATH, never by a shell.
int run_program(const std::vector<std::string>& words, const char* what) {
  std::vector<std::vector<char>> storage;
  std::vector<char*> argv;
  for (const std::string& w : words) {
    storage.emplace_back(w.begin(), w.end());
    storage.back().push_back('\0');
  }
  for (std::vector<char>& w : storage) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    std::fprintf(stderr, "kvrun: cannot start %s %s: %s\n", what, words[0].c_str(), std::strerror(rc));
    return -1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "kvrun: lost track of %s %s: %s\n", what, words[0].c_str(), std::strerror(errno));
      return -1;
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  const std::string desk = kvrun::desk_path(std::getenv("KVDESK_EXE"), own_path(argv[0]));
  // A notice is for the start that follows it only.
  unsetenv(kvrun::kNoticeVariable);
  const std::vector<std::string> router = kvrun::router_command(std::getenv(kvrun::kRouterVariable));
  for (;;) {
    int code = run_program({desk}, "the desk");
    if (code < 0) return 1;
    unsetenv(kvrun::kNoticeVariable);
    kvrun::Step step = kvrun::after_desk_exit(code, !router.empty());
    if (step.kind == kvrun::Step::Finish) return step.exit_code;
    std::string notice = step.notice != nullptr ? step.notice : "";
    if (step.kind == kvrun::Step::RunRouter) {
      std::fflush(stdout);
      notice = kvrun::router_notice(run_program(router, "the router")).value_or("");
    }
    if (notice.empty()) continue;
    std::printf("%s\n", notice.c_str());
    std::fflush(stdout);
    // The user looks at the desk, not at this terminal: the desk shows the notice as well.
    setenv(kvrun::kNoticeVariable, notice.c_str(), 1);
  }
}
