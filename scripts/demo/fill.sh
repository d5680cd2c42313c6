#!/usr/bin/env bash
# Fills a demo environment with the data of this directory, through kvtool:
#   fill.sh KVTOOL ENV [EXTRACT]
# the street network (the driveable ways of the OpenStreetMap extract EXTRACT, else network.csv), the code tables (table<digit>.txt, one entry a line as
# `kvtool ctb put` reads them), one location per file of locations/ (field=value lines as
# `kvtool rec put` reads them), and every location tied to its nearest node. Another demo area
# is another directory with the same files.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kvtool=$1
env=$2
extract=${3:-}
if [ -n "$extract" ]; then
  "$kvtool" net osm "$env" "$extract"
else
  "$kvtool" net import "$env" "$here/network.csv"
fi
for table in "$here"/table?.txt; do
  [ -f "$table" ] || continue
  digit=${table##*/table}
  "$kvtool" ctb put "$env" "${digit%.txt}" "$table"
done
for location in "$here"/locations/*.txt; do
  "$kvtool" rec put "$env" l "$location"
done
"$kvtool" loc attach "$env"
