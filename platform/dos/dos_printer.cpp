/*
 * Sends printer output to a host file or to the standard input of a shell command, reading the
 * target from the environment again at each call. A leading '|' selects the command. Opening
 * records the stream in the shared DOS state together with whether popen made it, and closing
 * looks it up there to choose between pclose and fclose. Streams opened here must therefore be
 * closed through printer_close.
 */
#include "platform/dos/dos_printer.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <optional>

#include "platform/dos/dos_path.h"
#include "platform/dos/dos_state.h"

namespace dos {

namespace {

bool is_command(const std::string& target) { return !target.empty() && target[0] == '|'; }

// The host file the output goes to; empty when it cannot be named.
std::optional<std::string> printer_file(const std::string& target) {
  // Only the default target is a DOS path and goes through the drive table.
  const char* v = std::getenv("KVDESK_PRINTER");
  if (v && *v) return target;  // a host path of the user's choosing
  return host_path(target, Resolve::Create);
}

bool file_writable(const std::string& host) {
  struct stat st;
  if (::stat(host.c_str(), &st) == 0) return !S_ISDIR(st.st_mode) && ::access(host.c_str(), W_OK) == 0;
  const auto slash = host.find_last_of('/');
  // The directory part of "spool.txt" is ".", of "/spool.txt" it is "/", and of "/tmp/spool.txt"
  // it is "/tmp".
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
  // Creating a file needs both write and search permission on its directory.
  return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

bool program_runnable(const std::string& command) {
  std::size_t b = command.find_first_not_of(" \t");
  if (b == std::string::npos) return false;
  // The program is the first word, ended by a blank or a shell operator: "cat>out" gives "cat".
  const std::size_t e = command.find_first_of(" \t;|&<>", b);
  const std::string prog = command.substr(b, e == std::string::npos ? std::string::npos : e - b);
  if (prog.empty()) return false;
  if (prog.find('/') != std::string::npos) return ::access(prog.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  std::size_t pos = 0;
  // The test is <= so that an empty last entry counts: "/bin:" also searches the current
  // directory, as an empty PATH entry means.
  while (pos <= p.size()) {
    std::size_t end = p.find(':', pos);
    if (end == std::string::npos) end = p.size();
    std::string cand = end == pos ? std::string(".") : p.substr(pos, end - pos);
    pos = end + 1;
    cand.append("/").append(prog);
    struct stat st;
    // Directories can carry execute permission as well, so a regular file is required.
    if (::stat(cand.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(cand.c_str(), X_OK) == 0)
      return true;
  }
  return false;
}

}  // namespace

std::string printer_target() {
  const char* v = std::getenv("KVDESK_PRINTER");
  if (v && *v) return v;
  return "C:\\PRINTER.OUT";
}

bool printer_ready() {
  const std::string t = printer_target();
  if (is_command(t)) return program_runnable(t.substr(1));
  auto host = printer_file(t);
  return host && file_writable(*host);
}

std::uint8_t printer_status() {
  return printer_ready() ? static_cast<std::uint8_t>(kPrinterSelected | kPrinterNotBusy)
                         : kPrinterIoError;
}

std::FILE* printer_open() {
  const std::string t = printer_target();
  std::FILE* f = nullptr;
  bool piped = false;
  if (is_command(t)) {
    // popen starts a shell and succeeds even when the program does not exist, so that is checked
    // beforehand.
    if (!program_runnable(t.substr(1))) return nullptr;
    // A print command that stops reading must not end the desk: writes then fail instead.
    std::signal(SIGPIPE, SIG_IGN);
    std::fflush(nullptr);
    f = ::popen(t.c_str() + 1, "w");
    piped = true;
  } else if (auto host = printer_file(t)) {
    struct stat st;
    if (::stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return nullptr;
    f = std::fopen(host->c_str(), "ab");
  }
  if (f) dos_state().printer_streams[f] = piped;
  return f;
}

int printer_close(std::FILE* stream) {
  if (!stream) return -1;
  auto& streams = dos_state().printer_streams;
  auto it = streams.find(stream);
  const bool piped = it != streams.end() && it->second;
  // The entry goes before the stream is closed, since a later open may get the same pointer.
  if (it != streams.end()) streams.erase(it);
  if (!piped) return std::fclose(stream);
  const int status = ::pclose(stream);
  return (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) ? 0 : -1;
}

// Each close erases its own entry, so the loop takes the first one until the map is empty.
void printer_close_all() {
  auto& streams = dos_state().printer_streams;
  while (!streams.empty()) printer_close(streams.begin()->first);
}

}  // namespace dos
