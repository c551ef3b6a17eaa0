#!/usr/bin/env bash
# A real Kestrel on a real X server (Xvfb): at rest, with the mod-site tab
# never opened, it has started no Chromium helper and loaded no OpenGL
# driver; both come when the tab is opened with the keyboard.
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
printf '[Settings]\r\nPath=%s\r\nTheme=Cobalt\r\nAutoUpdate=0\r\n' "$work/game" > "$work/config/Kestrel/Kestrel.cfg"
export XDG_CONFIG_HOME="$work/config"
# The site itself is not needed: only that the browser is made.
"$kestrel" > "$work/kestrel.log" 2>&1 &
pid=$!

# Loaded OpenGL drivers (Mesa's GLX side, DRI drivers, vendor GLX libraries).
gl_drivers() { grep -oE '[^ ]*(/dri/[^ ]*|libGLX_[a-z]*\.so[^ ]*)' "/proc/$pid/maps" | sort -u || true; }
# Chromium helper processes started by this Kestrel.
helpers() { pgrep -P "$pid" -f QtWebEngineProcess | wc -l; }

win="$(timeout 60 xdotool search --sync --onlyvisible --name '^Kestrel' | head -1 || true)"
[ -n "$win" ] || { echo "no Kestrel window came up"; cat "$work/kestrel.log"; exit 1; }
for _ in $(seq 1 100); do
  [ -f "$work/game/tf/custom_info/mastercomfig.txt" ] && break
  sleep 0.1
done
sleep 2
loaded="$(gl_drivers)"
if [ -n "$loaded" ]; then
  echo "an OpenGL driver is loaded at rest:"
  echo "$loaded"
  exit 1
fi
if [ "$(helpers)" -ne 0 ]; then
  echo "Chromium helpers run at rest"
  exit 1
fi
echo "at rest: $(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status") kB, no OpenGL driver, no Chromium helper"

# Mods, Install Manager, then the mod site.
xdotool windowfocus --sync "$win"
xdotool key ctrl+Tab
sleep 0.3
xdotool key ctrl+Tab
for _ in $(seq 1 200); do
  [ "$(helpers)" -gt 0 ] && break
  sleep 0.1
done
if [ "$(helpers)" -eq 0 ]; then
  echo "opening the mod-site tab started no browser"
  cat "$work/kestrel.log"
  exit 1
fi
# Where the X server offers OpenGL (Xvfb does, through Mesa), the browser's
# shared context is made now.
if glx_vendor="$(ls /usr/lib/*/libGLX_mesa.so.0 2>/dev/null)" && [ -n "$glx_vendor" ] && [ -z "$(gl_drivers)" ]; then
  echo "the browser was made without its shared OpenGL context"
  exit 1
fi
kill -0 "$pid" || { echo "Kestrel ended"; cat "$work/kestrel.log"; exit 1; }
echo "mod-site tab opened: browser started$( [ -n "$(gl_drivers)" ] && echo ', OpenGL loaded')"
