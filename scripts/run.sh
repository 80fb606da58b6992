#!/usr/bin/env bash
# Starts the simulator on the bundled sample data. The data folders left empty in the options mean
# "the current folder", so the program runs from samples/routes, where the sample fare data and
# announcement files are. Without a display it runs under a virtual one.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
exe="$build/app/731"
cd "$root/samples/routes" 2>/dev/null || cd "$root/samples"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting under Xvfb (nothing will be visible)."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$exe"
fi
exec "$exe"
