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

if [ ! -f "$demo/DEMO.ENV" ]; then
  echo "run: preparing the demo environment in $demo"
  # The desk writes a new environment's header itself; kvtool then adds the demo data.
  (cd "$demo" && KVDESK_DISPLAY=headless KVDESK_SCRIPT=$root/scripts/demo/create_env.txt \
    "$build/bin/kvdesk" >/dev/null) || true
  [ -f "$demo/DEMO.ENV" ] || { echo "run: could not create DEMO.ENV" >&2; exit 1; }
  bash "$root/scripts/demo/fill.sh" "$build/tools/kvtool/kvtool" "$demo/DEMO.ENV"
fi

cd "$demo"
export KVDESK_DISPLAY=${KVDESK_DISPLAY:-sdl}
exec "$build/bin/kvrun"
