#!/usr/bin/env bash
# Two real Kestrels where the hand-over meets other work:
# 1. the running Kestrel asks its install question in a dialog, the second
#    start ends meanwhile, and the question is answered after that: the first
#    lives on (its socket was deleted during the dialog);
# 2. the running Kestrel is busy (stopped): the second start says so and ends,
#    without taking the socket or the staging folder, and the first opens the
#    file once it runs again.
set -euo pipefail
kestrel="$1"
sample="$2"
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -CONT "$p" 2>/dev/null || true; kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in "$work"/*.log; do echo "== $f"; cat "$f"; done; exit 1; }

"$sample" "$work/game" >/dev/null
mkdir -p "$work/config/Kestrel" "$work/run"
chmod 700 "$work/run"
printf '[Settings]\r\nPath=%s\r\nTheme=Cobalt\r\nAutoRefresh=1\r\nAutoUpdate=0\r\nUpdated=0\r\nGrouping=0\r\n' \
  "$work/game" > "$work/config/Kestrel/Kestrel.cfg"
printf 'not really a package' > "$work/mod.vpk"
cd "$work"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"

wait_for_start() {
  for _ in $(seq 1 150); do
    [ -f "$work/game/tf/custom_info/mastercomfig.txt" ] && sleep 1 && return 0
    sleep 0.2
  done
  fail "the first Kestrel did not start"
}

# ---- 1. the question answered after the sender has gone -------------------
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  exec 5> >(cat > "$work/display")
  Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -1 "$work/display")"
  # libxkbcommon-x11 reads past a reply in strndup, which strict string checks
  # report in a sanitizer build; that check is off for this X11 Kestrel only.
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0" \
    QT_QPA_PLATFORM=xcb KESTREL_QUIT_AFTER_MS=90000 "$kestrel" > "$work/first.log" 2>&1 &
  first=$!
  pids+=("$first")
  wait_for_start
  QT_QPA_PLATFORM=offscreen timeout 30 "$kestrel" "$work/mod.vpk" > "$work/second.log" 2>&1 \
    || fail "the second start did not hand over"
  # The second start has ended; now the first one's question is answered.
  dialog=""
  for _ in $(seq 1 100); do
    dialog="$(xdotool search --name '^Install VPK file$' 2>/dev/null | head -1 || true)"
    [ -n "$dialog" ] && break
    sleep 0.2
  done
  [ -n "$dialog" ] || fail "no install question"
  sleep 0.5
  xdotool windowfocus --sync "$dialog" key --clearmodifiers Escape 2>/dev/null || xdotool key --window "$dialog" Escape
  for _ in $(seq 1 50); do
    xdotool search --name '^Install VPK file$' >/dev/null 2>&1 || break
    sleep 0.2
  done
  sleep 1
  kill -0 "$first" 2>/dev/null || fail "the first Kestrel ended after the question was answered"
  kill "$first"; wait "$first" 2>/dev/null || true
  echo "the running Kestrel answered its question after the second start ended, and lives on"
else
  echo "Xvfb or xdotool missing: the answered-question case is not run"
fi

# ---- 2. a busy Kestrel keeps its socket and staging folder ----------------
rm -f "$work/run"/* "$work"/*.log "$work/game/tf/custom_info/mastercomfig.txt"
export QT_QPA_PLATFORM=offscreen
KESTREL_QUIT_AFTER_MS=90000 "$kestrel" > "$work/first.log" 2>&1 &
first=$!
pids+=("$first")
wait_for_start
socket="$(ls "$work/run")"
[ -n "$socket" ] || fail "no socket in the runtime folder"
mkdir -p "$work/game/tf/custom_info/unzip/pack/hud"
echo staged > "$work/game/tf/custom_info/unzip/pack/hud/a.res"
kill -STOP "$first"
start=$(date +%s)
KESTREL_HANDOVER_WAIT_MS=1500 KESTREL_QUIT_AFTER_MS=500 timeout 30 "$kestrel" "$work/mod.vpk" \
  > "$work/second.log" 2>&1 || fail "the second start failed"
grep -q "Kestrel is busy" "$work/second.log" || fail "the second start did not say the first is busy"
[ -S "$work/run/$socket" ] || fail "the busy Kestrel's socket was taken"
[ -f "$work/game/tf/custom_info/unzip/pack/hud/a.res" ] || fail "the busy Kestrel's staging folder was removed"
kill -CONT "$first"
for _ in $(seq 1 50); do
  grep -q "handed over \"$work/mod.vpk\"" "$work/first.log" && break
  sleep 0.2
done
grep -q "handed over \"$work/mod.vpk\"" "$work/first.log" || fail "the busy Kestrel never got the file"
kill -0 "$first" || fail "the first Kestrel ended"
echo "a busy Kestrel was told apart from a dead one and got the file when free"
