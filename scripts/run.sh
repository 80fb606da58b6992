#!/usr/bin/env bash
# Starts the simulator on the bundled sample data. The data folders left empty in the options mean
# "the current folder", so the program runs from samples/routes, where the sample fare data and
# announcement files are. On its first start from the build tree it gets the sample sounds.
# Without a display it runs under a virtual one; with VNC=1 that display can be watched over VNC.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
exe="$build/app/731"
settings="$build/app/731.in4"

# A settings file that exists is the user's: it is never touched.
if [ ! -e "$settings" ] && [ ! -L "$settings" ]; then
  if "$build/tools/samplesounds/write_run_settings" "$settings" "$root/samples/sounds"; then
    echo "First start: the sample sounds of samples/sounds are set in $settings"
  else
    echo "The sample sounds could not be set; the program starts without sounds." >&2
  fi
fi

cd "$root/samples/routes" 2>/dev/null || cd "$root/samples"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$exe"
fi

screen="1280x1024x24"
if [ "${VNC:-0}" != 1 ]; then
  cat <<MSG
No display found: the program runs on a virtual screen (Xvfb), where nothing can be seen.
To look at it:
  make run VNC=1   runs it the same way and shares the virtual screen over VNC on this machine only
  make shots       saves pictures of both windows on the sample route (no display needed)
MSG
  exec xvfb-run -a -s "-screen 0 $screen" "$exe"
fi

# A virtual screen of our own, shared by x11vnc on the loopback interface only.
tmp=$(mktemp -d)
xvfb_pid=""
vnc_pid=""
cleanup() {
  [ -n "$vnc_pid" ] && kill "$vnc_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT INT TERM
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do
  [ -s "$tmp/display" ] && break
  sleep 0.1
done
if [ ! -s "$tmp/display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$tmp/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$tmp/display")"
x11vnc -display "$DISPLAY" -localhost -nopw -forever -shared -autoport 5900 -quiet \
  >"$tmp/vnc.out" 2>"$tmp/vnc.log" &
vnc_pid=$!
port=""
for _ in $(seq 100); do
  port=$(sed -n 's/^PORT=//p' "$tmp/vnc.out" | head -n1)
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "x11vnc did not start:" >&2
  cat "$tmp/vnc.log" >&2
  exit 1
fi
cat <<MSG
No display found: the program runs on the virtual screen $DISPLAY, shared over VNC.
Connect a VNC viewer on this machine to localhost:$port (display $((port - 5900)) of localhost).
It listens on the loopback interface only and asks no password; from another machine, forward the
port first, e.g.  ssh -L $port:localhost:$port THIS-MACHINE
Closing the control panel (はい) ends the program and the sharing.
MSG
"$exe"
