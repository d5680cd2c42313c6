#!/usr/bin/env bash
# Makes the README's pictures with the desk itself on the headless display, over the Andorra demo
# as scripts/run.sh prepares it:
#   docs/screenshot.png     the first screen
#   docs/route_summary.png  the Route Stop Summary of the demo's route R1
#   docs/route_path.png     the map zoomed in on Escaldes with R1 and the travel path of one leg
# pictures.sh [OUTDIR]: OUTDIR defaults to docs/. KV_BUILD names a build directory to take kvdesk
# and kvtool from (default build/release, built here). The scripts of pictures/ are played in a
# working directory of their own, so the demo of scripts/run.sh is left as it is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/docs}
build=${KV_BUILD:-}
if [ -z "$build" ]; then
  build=$root/build/release
  (cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release -j "$(nproc)" >/dev/null)
fi
kvtool=$build/tools/kvtool/kvtool
kvdesk=$build/bin/kvdesk
extract=$root/../shared/data/osm/andorra.osm.gz
[ -f "$extract" ] || { echo "pictures: the Andorra extract $extract is missing" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/d" "$work/c"
cp "$build/progdata/"* "$work/d/"
"$kvtool" kvl build "$extract" AD "$work/d" >/dev/null
export KVDESK_DISPLAY=headless KVDESK_DRIVE_D=$work/d KVDESK_PATH='D:\'
(cd "$work/c" && KVDESK_SCRIPT=$root/scripts/demo/create_env.txt "$kvdesk" >/dev/null) || true
[ -f "$work/c/DEMO.ENV" ] || { echo "pictures: the desk did not create DEMO.ENV" >&2; exit 1; }
bash "$root/scripts/demo/fill.sh" "$kvtool" "$work/c/DEMO.ENV" "$extract" >/dev/null
"$kvtool" kf put "$work/c/DEMO.ENV" s "AD$(printf '%97s' '')"

for script in "$root"/scripts/pictures/*.txt; do
  sed "s#@OUT@#$out#g" "$script" > "$work/script.txt"
  # Every picture starts from the same first screen: the state of one run is not the next one's.
  cp "$work/c/KVENV.GRF" "$work/grf"
  status=0
  (cd "$work/c" && KVDESK_SCRIPT=$work/script.txt "$kvdesk" >/dev/null) || status=$?
  cp "$work/grf" "$work/c/KVENV.GRF"
  if [ "$status" != 99 ]; then
    echo "pictures: $(basename "$script") ended with $status" >&2
    exit 1
  fi
done
echo "pictures: written to $out"
