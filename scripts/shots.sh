#!/usr/bin/env bash
# Pictures of both windows on the sample route 123, taken on a virtual screen, so no display is needed:
#   shots.sh BUILD_DIR [OUT_DIR]   (OUT_DIR: BUILD_DIR/shots when not given)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
out=${2:-$build/shots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cmake --build "$build" --target shoot_panel >/dev/null
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/app/shoot_panel" "$out" "$root/samples/routes"
echo "Screenshots in $out:"
ls -1 "$out"
