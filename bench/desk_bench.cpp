// Start-up of kvdesk to its first painted main screen on the headless display. The working
// directory remembers an environment, so the start goes splash, environment, title, menu bar
// and status line; the script then ends and the desk shuts down as on Exit.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string prepare() {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "kvdesk_bench_startup";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "splash.txt") << "key Enter\n";
  const std::string env = "cd '" + dir.string() + "' && KVDESK_DISPLAY=headless KVDESK_DRIVE_D='" +
                          KV_PROGDATA_DIR + "' ";
  // The desk creates its environment once; every measured start then finds it remembered.
  if (std::system((env + "KVDESK_SCRIPT='" KV_SCRIPTS_DIR "/create_env.txt' '" KVDESK_EXE
                         "' >/dev/null 2>&1").c_str()) == -1) {
    return {};
  }
  return env + "KVDESK_SCRIPT=splash.txt '" KVDESK_EXE "' >/dev/null 2>&1";
}

void BM_DeskStartUp(benchmark::State& state) {
  const std::string command = prepare();
  if (command.empty()) {
    state.SkipWithError("cannot prepare the working directory");
    return;
  }
  for (auto _ : state) {
    const int rc = std::system(command.c_str());
    if (rc == -1 || WEXITSTATUS(rc) != 99) {
      state.SkipWithError("the desk did not come up and leave with 99");
      return;
    }
  }
}
BENCHMARK(BM_DeskStartUp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
