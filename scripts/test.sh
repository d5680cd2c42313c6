#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine and runs every test: the sanitizer build's
# GoogleTest suites, scenarios and fuzz replays under ctest, then (when clang's libFuzzer is
# there) each fuzz target for a bounded time. KV_FUZZ_SECONDS sets that time (0 skips it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --preset asan -j "$jobs"

fuzz_seconds=${KV_FUZZ_SECONDS:-20}
if [ "$fuzz_seconds" -gt 0 ] && command -v clang++ >/dev/null; then
  cmake --preset fuzz >/dev/null
  list=build/fuzz/fuzz_targets.txt
  if [ -s "$list" ]; then
    cmake --build --preset fuzz -j "$jobs" --target $(cut -d'|' -f1 "$list")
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
