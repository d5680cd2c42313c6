#!/usr/bin/env bash
# Fills a demo environment with the data of this directory, through kvtool:
#   fill.sh KVTOOL ENV [EXTRACT]
# the street network (the driveable ways of the OpenStreetMap extract EXTRACT, else network.csv), the code tables (table<digit>.txt, one entry a line as
# `kvtool ctb put` reads them), one location per file of locations/ (field=value lines as
# `kvtool rec put` reads them), and every location tied to its nearest node; the map and display
# parameter records, so that the first screen shows the streets, highways, borders, places and
# locations and leaves the network and its labels to closer scales; an order file and a route file
# beside ENV (orders/ and routes/ of this directory, the routes timed by the desk's recalculation),
# which the graphics environment file KVENV.GRF beside ENV, when there is one, remembers. Another
# demo area is another directory with the same files.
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

# "xenvdp": Borders, Locations, Network, Orders and Routes on, up to 1, 20, 2, 20 and 50 units
# (borders from 1 on); labels of links, locations, nodes, orders and route stops up to 1, 5, 1, 20
# and 50 units, of the first kind of each pick list.
"$kvtool" kf put "$env" 78656e766470 --hex \
  00000101010101000000010014000200140032000000000000000101010101000000010005000100140032000000000000002a002900290029002a00000000000000
# "xkvlmp": interstates, highways, streets, major cities, cities/locals and places up to 20, 50, 5,
# 10, 5, 5 units; their labels up to 200, 50, 3, 200, 5 and 3 units.
"$kvtool" kf put "$env" 786b766c6d70 --hex \
  000001010101010100001400320005000a0005000500000000000101010101010000c80032000300c8000500030000000000

dir=$(dirname "$env")
base=$(basename "$env")
base=${base%.*}
orders=$dir/$base.ORD
routes=$dir/$base.ROU
# Order and route files someone already works on are theirs: they are left as they are.
if [ -e "$orders" ] || [ -e "$routes" ]; then
  echo "fill: $orders or $routes is there already; the demo's orders and routes are not added"
else
  for order in "$here"/orders/*.txt; do
    [ -f "$order" ] || continue
    "$kvtool" rec put "$orders" o "$order"
  done
  for route in "$here"/routes/*.txt; do
    [ -f "$route" ] || continue
    "$kvtool" rec put "$routes" r "$route"
    id=$(sed -n 's/^id=//p' "$route")
    "$kvtool" sched recalc "$env" "$routes" "$id" --write >/dev/null
  done
fi
# The desk's graphics environment record names the files to open at the next start: the route
# file at offset 98, the order file at 106, eight characters each.
grf=$dir/KVENV.GRF
if [ -f "$grf" ] && record=$("$kvtool" kf get "$grf" 786772656e76 --hex 2>/dev/null); then
  name=$(printf '%-8s' "$base" | od -An -tx1 | tr -d ' \n')
  record=${record:12}
  record=${record:0:184}$name$name${record:216}
  "$kvtool" kf put "$grf" 786772656e76 --hex "$record"
fi
