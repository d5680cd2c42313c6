#!/usr/bin/env bash
# Runs the desk: installs what is missing, builds the release preset, prepares a demo working
# directory (drive C:) with a demo environment, and starts kvdesk through its launcher in an SDL
# window. KVDESK_DEMO_DIR moves the working directory (default ./demo); KVDESK_DISPLAY=headless
# runs without a window (with KVDESK_SCRIPT naming a script).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

build=$root/build/release
demo=${KVDESK_DEMO_DIR:-$root/demo}
mkdir -p "$demo"
export KVDESK_DRIVE_D=$build/progdata
export KVDESK_PATH=${KVDESK_PATH:-'D:\'}
kvtool=$build/tools/kvtool/kvtool

# The street maps of the demo: Andorra, from the OpenStreetMap extract beside the source tree
# (map data © OpenStreetMap contributors, ODbL). Without it the demo runs on a grey map and
# the small hand-made network of scripts/demo.
extract=$root/../shared/data/osm/andorra.osm.gz
[ -f "$extract" ] || extract=
if [ -n "$extract" ] && [ ! -f "$build/progdata/AD.KVL" ]; then
  echo "run: building the Andorra street maps"
  # The extract has hardly any addresses: the demo's house numbers are made up (see README).
  "$kvtool" kvl build "$extract" AD "$build/progdata" --made-up-numbers --zip 500
fi
if [ -n "$extract" ] && [ ! -f "$build/progdata/AD.IDX" ]; then
  echo "run: building the Andorra geocoding index"
  "$kvtool" idx build "$extract" AD "$build/progdata"
fi

if [ ! -f "$demo/DEMO.ENV" ]; then
  echo "run: preparing the demo environment in $demo"
  # The desk writes a new environment's header itself; kvtool then adds the demo data.
  (cd "$demo" && KVDESK_DISPLAY=headless KVDESK_SCRIPT=$root/scripts/demo/create_env.txt \
    "$build/bin/kvdesk" >/dev/null) || true
  [ -f "$demo/DEMO.ENV" ] || { echo "run: could not create DEMO.ENV" >&2; exit 1; }
  bash "$root/scripts/demo/fill.sh" "$kvtool" "$demo/DEMO.ENV" $extract
  # The environment's map setup names the map files to open: AD.KVL.
  if [ -n "$extract" ]; then
    "$kvtool" kf put "$demo/DEMO.ENV" s "AD$(printf '%97s' '')"
  fi
fi

cd "$demo"
export KVDESK_DISPLAY=${KVDESK_DISPLAY:-sdl}
# A hand-over to the router runs the stand-in router of kvtool (it builds plain routes, it does
# not optimise), after which the desk resumes.
export KVRUN_ROUTER=${KVRUN_ROUTER:-"$kvtool router run"}
exec "$build/bin/kvrun"
