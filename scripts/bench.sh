#!/usr/bin/env bash
# Builds the release preset and runs the benchmarks that have a peer, each figure beside its
# peer's from the same run, then the goals:
#   keyed file against SQLite           bench_kf       (goal: point reads and scans at least 1.5
#                                                       times the fair SQLite; durable commits
#                                                       within 10% of the two-flush floor)
#   matrix search against Boost Graph   bench_network  (the peers' time over ours; > 1: ours wins)
#   kernel frame against cairo          bench_gk       (goal: cairo takes at least twice the
#                                                       kernel's time)
#   geocoder against SQLite             bench_geocode  (when it is built)
#   Kart geocoder against SQLite        bench_geo      (goal: SQLite takes at least twice the
#                                                       geocoder's time per query; under 50 us
#                                                       warm)
# The full Google Benchmark output of each goes to build/release/bench-<name>.txt; KV_JOBS sets
# the build's parallel jobs (default: every core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "${KV_JOBS:-$(nproc)}" >/dev/null
bin=$root/build/release/bench
logs=$root/build/release

# runs NAME FILTER: the benchmark NAME (all of it without a filter), its output kept.
run() {
  local name=$1 filter=${2:-}
  local exe=$bin/bench_$name
  if [ ! -x "$exe" ]; then
    exe=$(find "$root/build/release" -name "bench_$name" -type f -perm -u+x | head -n 1)
  fi
  if [ -z "$exe" ] || [ ! -x "$exe" ]; then
    echo "bench: bench_$name is not built here; skipped"
    return 1
  fi
  echo "== bench_$name"
  if [ -n "$filter" ]; then
    "$exe" --benchmark_filter="$filter" | tee "$logs/bench-$name.txt"
  else
    "$exe" | tee "$logs/bench-$name.txt"
  fi
}

# The keyed-file run is long with fsync on; KF_BENCH_N_SYNC and KF_BENCH_N shorten it.
export KF_BENCH_DIR=${KF_BENCH_DIR:-$logs}
run kf || true
run network 'PerSource' || true
run gk 'MapFrame' || true
run geocode || true
run geo || true

echo
echo "== side by side"
# Each benchmark prints its comparison after its table; they are gathered here.
for name in kf network gk geocode geo; do
  log=$logs/bench-$name.txt
  [ -f "$log" ] || continue
  echo "-- $name"
  awk 'found { print } /^----------/ { table = 1 } table && /^$/ { found = 1 }' "$log"
done
echo
echo "goals: keyed file: point reads and scans >= 1.5x the fair SQLite, durable commits within 10% of"
echo "       the floor; matrix search: faster than Boost per source; kernel frame: cairo >= 2x the"
echo "       kernel's time per frame; Kart geocoder: SQLite >= 2x its time per query, under 50 us warm"
