#!/usr/bin/env bash
# Checks the portable bundle the way a Steam Deck owner uses it: unpacked
# into a minimal Debian 13 system that has only what every Linux desktop has
# (X11, OpenGL, fonts, NSS, D-Bus, GLib, sound and GStreamer libraries) and
# no Qt at all, Kestrel must find all of its libraries inside the bundle,
# start, show its window on an X server and run its embedded browser.
#
#   tests/packaging/bundle_check.sh <bundle.tar.gz> [work folder]
#
# Needs root (chroot), mmdebstrap, Xvfb, xdotool and ImageMagick, and the
# network for deb.debian.org; a minute or two. Registered with CTest only
# with -DKESTREL_BUNDLE_TEST=ON (label "bundle"). Leaves the screenshots
# window.png and browser.png in the work folder.
set -euo pipefail
bundle="$(readlink -f "$1")"
work="${2:-$(mktemp -d)}"
mkdir -p "$work"
work="$(readlink -f "$work")"
[ "$(id -u)" = 0 ] || { echo "bundle_check: needs root for chroot" >&2; exit 1; }
for tool in mmdebstrap Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "bundle_check: $tool is missing (apt install mmdebstrap xvfb xdotool imagemagick)" >&2; exit 1; }
done

desktop_libs=(
  libx11-6 libx11-xcb1 libxcb1 libxcb-glx0 libxcb-randr0 libxcb-render0 libxcb-shape0 libxcb-shm0 libxcb-sync1
  libxcb-xfixes0 libxcb-xkb1 libxcb-dri3-0 libxcb-present0 libxext6 libxrender1 libxfixes3 libxdamage1 libxcomposite1
  libxrandr2 libxi6 libxtst6 libxkbfile1 libxshmfence1 libsm6 libice6 libxkbcommon0 libxkbcommon-x11-0
  libgl1 libegl1 libopengl0 libgl1-mesa-dri libgbm1
  libfontconfig1 fonts-dejavu-core libfreetype6
  libnss3 libdbus-1-3 libglib2.0-0t64 libasound2t64 libpulse0 libgstreamer1.0-0 libgstreamer-plugins-base1.0-0 libgstreamer-gl1.0-0
)
root="$work/root"
if [ ! -e "$root/etc/debian_version" ]; then
  rm -rf "$root"
  mmdebstrap --variant=minbase --include="$(IFS=,; echo "${desktop_libs[*]}")" trixie "$root" \
    http://deb.debian.org/debian
fi
if [ -n "$(find "$root/usr/lib" -name 'libQt6*' -print -quit)" ]; then
  echo "bundle_check: the test system has Qt libraries of its own" >&2
  exit 1
fi

rm -rf "$root/opt/kestrel" && mkdir -p "$root/opt/kestrel"
tar -C "$root/opt/kestrel" --strip-components=1 -xzf "$bundle"
app=/opt/kestrel

# Every program and plugin of the bundle: no library missing, and every Qt
# library and everything else that is not the system's taken from the bundle.
status=0
while read -r file; do
  out="$(chroot "$root" ldd "$file" 2>&1)" || true
  if grep -q 'not found' <<<"$out"; then
    echo "bundle_check: $file: $(grep 'not found' <<<"$out" | tr -s ' \t\n' ' ')" >&2
    status=1
  fi
  if grep -E 'libQt6[A-Za-z]*\.so' <<<"$out" | grep -v "=> $app/" | grep -q .; then
    echo "bundle_check: $file takes Qt from outside the bundle:" >&2
    grep -E 'libQt6' <<<"$out" | grep -v "=> $app/" >&2
    status=1
  fi
done < <(cd "$root" && find ".$app/bin" ".$app/libexec" ".$app/plugins" ".$app/lib" -type f \
  \( -name '*.so*' -o -name kestrel -o -name QtWebEngineProcess \) | sed 's|^\.||')
[ "$status" = 0 ] || exit 1
echo "bundle_check: ldd finds every library, Qt only inside the bundle"

# The start script's menu entry, with absolute paths into the bundle.
chroot "$root" env HOME=/root /opt/kestrel/kestrel --install-menu >/dev/null
entry="$root/root/.local/share/applications/kestrel.desktop"
grep -qx "Exec=\"$app/kestrel\" %F" "$entry" || { echo "bundle_check: menu entry Exec wrong:" >&2; cat "$entry" >&2; exit 1; }
grep -qx "Icon=$app/share/kestrel.svg" "$entry" || { echo "bundle_check: menu entry Icon wrong" >&2; exit 1; }
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi

# Start it on an X server whose socket the test system sees.
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp -ac >"$work/xvfb.log" 2>&1 &
xvfb=$!
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/shm "$root/dev/shm" 2>/dev/null || true
kestrel_pid=""
cleanup() {
  [ -n "$kestrel_pid" ] && kill "$kestrel_pid" 2>/dev/null
  sleep 1
  umount "$root/dev/shm" 2>/dev/null || true
  umount "$root/dev" "$root/proc" "$root/tmp/.X11-unix" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

# The sample game, so that the window shows a filled mod list.
here="$(cd "$(dirname "$0")/../.." && pwd)"
rm -rf "$root/root/game" "$root/root/.config/Kestrel"
"$here/scripts/sample-game" "$root/root/game" >/dev/null
mkdir -p "$root/root/.config/Kestrel"
printf 'Path=/root/game\r\nTheme=Cobalt\r\nAutoUpdate=0\r\n' >"$root/root/.config/Kestrel/Kestrel.cfg"
chroot "$root" env -i HOME=/root DISPLAY="$display" PATH=/usr/bin:/bin LANG=C.UTF-8 \
  /opt/kestrel/kestrel >"$work/kestrel.log" 2>&1 &
kestrel_pid=$!

window=""
for _ in $(seq 60); do
  window="$(DISPLAY=$display xdotool search --onlyvisible --name 'Kestrel' 2>/dev/null | head -1)" || true
  [ -n "$window" ] && break
  kill -0 "$kestrel_pid" 2>/dev/null || break
  sleep 0.5
done
if [ -z "$window" ]; then
  echo "bundle_check: no Kestrel window appeared; its output:" >&2
  cat "$work/kestrel.log" >&2
  exit 1
fi
sleep 2
DISPLAY=$display import -window root "$work/window.png"
echo "bundle_check: Kestrel's window is up ($work/window.png)"

# The mod-site page (two pages on with Ctrl+Tab) starts the browser from
# the bundle's QtWebEngineProcess; without the network it shows Kestrel's
# own message that the site cannot be reached.
DISPLAY=$display xdotool windowactivate --sync "$window" 2>/dev/null || DISPLAY=$display xdotool windowfocus "$window"
DISPLAY=$display xdotool key --window "$window" ctrl+Tab ctrl+Tab
helpers=0
for _ in $(seq 40); do
  helpers="$(pgrep -f "^$app/libexec/QtWebEngineProcess" | wc -l)" || true
  [ "$helpers" -gt 0 ] && break
  sleep 0.5
done
sleep 4
DISPLAY=$display import -window root "$work/browser.png"
kill -0 "$kestrel_pid" 2>/dev/null || { echo "bundle_check: Kestrel ended after the browser started:" >&2; cat "$work/kestrel.log" >&2; exit 1; }
if [ "$helpers" -eq 0 ]; then
  echo "bundle_check: the mod-site page started no QtWebEngineProcess; output:" >&2
  cat "$work/kestrel.log" >&2
  exit 1
fi
echo "bundle_check: the browser runs from the bundle ($helpers QtWebEngineProcess, $work/browser.png)"
