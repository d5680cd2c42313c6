#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine and runs every test: the sanitizer build's
# GoogleTest suites (each case in a process of its own, and each executable whole once),
# scenarios, fuzz replays and the layer check under ctest; then the release build, as a user
# builds it, with warnings as errors; then (when clang is there) the whole tree with clang and
# each fuzz target for a bounded time. KV_FUZZ_SECONDS sets that time (0 skips the fuzzing).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --preset asan -j "$jobs"

# gcc at -O3 finds warnings the test build does not; they are errors here too.
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"

fuzz_seconds=${KV_FUZZ_SECONDS:-20}
if command -v clang++ >/dev/null; then
  # Every target, so the tree keeps building with clang as well as with gcc.
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs"
fi
if [ "$fuzz_seconds" -gt 0 ] && command -v clang++ >/dev/null; then
  list=build/fuzz/fuzz_targets.txt
  if [ -s "$list" ]; then
    while IFS='|' read -r exe corpus; do
      [ -n "$exe" ] || continue
      work=$(mktemp -d)
      echo "fuzz: $exe for ${fuzz_seconds}s"
      build/fuzz/$(find build/fuzz -name "$exe" -type f -printf '%P\n' | head -1) \
        -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 "$work" "$corpus" \
        >"$work.log" 2>&1 || { tail -40 "$work.log"; exit 1; }
      rm -rf "$work" "$work.log"
    done < "$list"
  fi
fi
echo "all tests passed"
