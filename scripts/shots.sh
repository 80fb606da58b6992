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
# The remote console's page at a phone's size (390 × 844 CSS pixels, device scale 3), taken by the
# browser test in headless Chromium on the same sample route.
cmake --build "$build" --target remote_browser >/dev/null
FB_REMOTE_SHOT="$out/remote-console.png" QT_QPA_PLATFORM=offscreen "$build/tests/remote_browser" >/dev/null
echo "Screenshots in $out:"
ls -1 "$out"
