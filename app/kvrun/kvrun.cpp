// kvrun: runs kvdesk, and when kvdesk hands over to another program of the suite (by its exit
// code) tells the user that program is not installed and starts kvdesk again, which shows the
// notice in a message box when it is back.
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

// Runs the desk once and returns its exit code; a desk killed by a signal gives 128 + signal,
// the shell's convention. -1 when it could not be started at all.
int run_desk(const std::string& path) {
  std::vector<char> arg0(path.begin(), path.end());
  arg0.push_back('\0');
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    std::fprintf(stderr, "kvrun: cannot start %s: %s\n", path.c_str(), std::strerror(rc));
    return -1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "kvrun: lost track of %s: %s\n", path.c_str(), std::strerror(errno));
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
  for (;;) {
    int code = run_desk(desk);
    if (code < 0) return 1;
    kvrun::Step step = kvrun::after_desk_exit(code);
    if (step.kind == kvrun::Step::Finish) return step.exit_code;
    std::printf("%s\n", step.notice);
    std::fflush(stdout);
    // The user looks at the desk, not at this terminal: the desk shows the notice as well.
    setenv(kvrun::kNoticeVariable, step.notice, 1);
  }
}
