#!/usr/bin/env bash
# The study tool's reference runs (scripts/capture-studies) on the shipped
# plant file are those of the built-in plant, byte for byte: every table,
# message, status and Python frame, the text preambles but for their first
# line, which names the plant. The charts, whose header carries that line,
# are compared for being drawn. Usage: plant_studies.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
plant="$root/plants/corvale.toml"
"$root/scripts/capture-studies" "$build" "$work/built-in" >/dev/null
"$root/scripts/capture-studies" "$build" "$work/file" --plant "$plant" >/dev/null
named=0
for out in "$work/file"/*.out; do
  if [ "$(head -n 1 "$out")" = "Plant: $plant" ]; then
    sed -i 1d "$out"
    named=$((named + 1))
  fi
done
[ "$named" -gt 0 ] || { echo "plant_studies: no preamble names the plant" >&2; exit 1; }
for chart in "$work"/file/chart-*; do
  [ -s "$chart" ] && ! grep -q "^no chart" "$chart" || { echo "plant_studies: $(basename "$chart") not drawn" >&2; exit 1; }
done
rm -f "$work"/built-in/*.args "$work"/file/*.args "$work"/built-in/chart-* "$work"/file/chart-*
diff -r "$work/built-in" "$work/file"
echo "plant_studies: the same on the shipped plant, $named preambles naming it"
