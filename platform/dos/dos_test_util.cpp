/*
 * Gives tests a temporary directory that is removed with its object, and a snapshot of the drive
 * table and working directory that can be put back.
 */
#include "platform/dos/dos_test_util.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include "platform/dos/dos_state.h"

namespace dos::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kvdos.XXXXXX").string();
  // mkdtemp replaces the X characters in place, so the string must be writable and holds the real
  // path only afterwards.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form reports failure without throwing, as a destructor must not throw.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(std::string_view relative, std::string_view content) const {
  const std::filesystem::path p = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(p.parent_path());
  // The temporary stream closes at the end of this statement, so the file is complete on return.
  std::ofstream(p, std::ios::binary) << content;
  return p.string();
}

std::string TempDir::mkdir(std::string_view relative) const {
  const std::filesystem::path p = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(p);
  return p.string();
}

std::string TempDir::read(std::string_view relative) const {
  std::ifstream in(std::filesystem::path(path_) / relative, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

ProcessState::ProcessState() {
  const DosState& st = dos_state();
  drives_ready_ = st.drives_ready;
  roots_ = st.roots;
  directories_ = st.directories;
  current_ = st.current;
  std::error_code ec;
  host_cwd_ = std::filesystem::current_path(ec).string();
}

void ProcessState::restore() const {
  DosState& st = dos_state();
  st.drives_ready = drives_ready_;
  st.roots = roots_;
  st.directories = directories_;
  st.current = current_;
  // An empty path means the directory could not be read at the snapshot, and the process then
  // stays where it is.
  if (!host_cwd_.empty() && ::chdir(host_cwd_.c_str()) != 0) {
    throw std::runtime_error("cannot return to " + host_cwd_);
  }
}

}  // namespace dos::testing
