#!/usr/bin/env bash
# A real Kestrel on a real X server (Xvfb): at rest, with the mod-site tab
# never opened, it has started no Chromium helper and loaded no OpenGL
# driver; both come when the tab is opened with the keyboard. On a display
# without OpenGL the tab opens too, drawn in software.
#
#   at_rest.sh <kestrel> <sample-game script>        (starts its own Xvfb)
set -euo pipefail
kestrel="$1"
sample="$2"
if [ -z "${KESTREL_AT_REST_INNER:-}" ]; then
  export KESTREL_AT_REST_INNER=1
  exec env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

work="$(mktemp -d)"
pid=""
cleanup() { [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
"$sample" "$work/game" >/dev/null
mkdir -p "$work/config/Kestrel"
export XDG_CONFIG_HOME="$work/config"

# Loaded OpenGL drivers (Mesa's GLX side, DRI drivers, vendor GLX libraries).
gl_drivers() { grep -oE '[^ ]*(/dri/[^ ]*|libGLX_[a-z]*\.so[^ ]*)' "/proc/$pid/maps" | sort -u || true; }
# Chromium helper processes started by this Kestrel.
helpers() { pgrep -P "$pid" -f QtWebEngineProcess | wc -l; }
fail() {
  echo "$1"
  cat "$work/kestrel.log"
  exit 1
}

# Starts Kestrel (extra environment as arguments) and waits for its window
# and its first scan.
start() {
  printf '[Settings]\r\nPath=%s\r\nTheme=Cobalt\r\nAutoUpdate=0\r\n' "$work/game" > "$work/config/Kestrel/Kestrel.cfg"
  rm -f "$work/game/tf/custom_info/mastercomfig.txt"
  env "$@" "$kestrel" > "$work/kestrel.log" 2>&1 &
  pid=$!
  win="$(timeout 60 xdotool search --sync --onlyvisible --name '^Kestrel' | head -1 || true)"
  [ -n "$win" ] || fail "no Kestrel window came up"
  for _ in $(seq 1 100); do
    [ -f "$work/game/tf/custom_info/mastercomfig.txt" ] && break
    sleep 0.1
  done
  sleep 2
}

# Mods, Install Manager, then the mod site (the site itself is not needed:
# only that the browser is made); waits for Chromium's helpers.
open_mod_site() {
  xdotool windowfocus --sync "$win"
  xdotool key ctrl+Tab
  sleep 0.3
  xdotool key ctrl+Tab
  for _ in $(seq 1 200); do
    [ "$(helpers)" -gt 0 ] && break
    sleep 0.1
  done
  [ "$(helpers)" -gt 0 ] || fail "opening the mod-site tab started no browser"
  # The view's first frames are drawn by now.
  sleep 2
  kill -0 "$pid" 2>/dev/null || fail "Kestrel ended when the mod-site tab opened"
}

stop() {
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
}

start
loaded="$(gl_drivers)"
[ -z "$loaded" ] || fail "an OpenGL driver is loaded at rest: $loaded"
[ "$(helpers)" -eq 0 ] || fail "Chromium helpers run at rest"
echo "at rest: $(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status") kB, no OpenGL driver, no Chromium helper"
open_mod_site
# Where the X server offers OpenGL (Xvfb does, through Mesa), the browser's
# shared context is made now.
if ls /usr/lib/*/libGLX_mesa.so.0 >/dev/null 2>&1 && [ -z "$(gl_drivers)" ]; then
  fail "the browser was made without its shared OpenGL context"
fi
echo "mod-site tab opened: browser started$([ -n "$(gl_drivers)" ] && echo ', OpenGL loaded')"
stop

# No OpenGL at all: Qt's xcb platform offers none.
start QT_XCB_GL_INTEGRATION=none
open_mod_site
echo "without OpenGL: mod-site tab opened, browser started, Kestrel still runs"
stop
