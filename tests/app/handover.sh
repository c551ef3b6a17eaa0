#!/usr/bin/env bash
# Two real Kestrels: the second start hands its file to the running one and
# ends at once; the running one takes the file.
set -euo pipefail
kestrel="$1"
sample="$2"
work="$(mktemp -d)"
first=""
cleanup() { [ -n "$first" ] && kill "$first" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
"$sample" "$work/game" >/dev/null
mkdir -p "$work/config/Kestrel"
printf '[Settings]\r\nPath=%s\r\nTheme=Cobalt\r\nAutoRefresh=1\r\nAutoUpdate=0\r\nUpdated=0\r\nGrouping=0\r\n' \
  "$work/game" > "$work/config/Kestrel/Kestrel.cfg"
printf 'not really a package' > "$work/mod.vpk"
cd "$work"
export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen
KESTREL_QUIT_AFTER_MS=60000 "$kestrel" > "$work/first.log" 2>&1 &
first=$!
# The first Kestrel has listed the mods once its scan wrote the info files.
for _ in $(seq 1 100); do
  [ -f "$work/game/tf/custom_info/mastercomfig.txt" ] && break
  sleep 0.2
done
sleep 1
# Without a running Kestrel this start would stay up for a minute.
KESTREL_QUIT_AFTER_MS=60000 timeout 30 "$kestrel" "$work/mod.vpk" > "$work/second.log" 2>&1
for _ in $(seq 1 50); do
  grep -q "handed over \"$work/mod.vpk\"" "$work/first.log" && break
  sleep 0.2
done
grep -q "handed over \"$work/mod.vpk\"" "$work/first.log" || { cat "$work/first.log"; exit 1; }
kill -0 "$first"
echo "the second start handed its file to the first and ended"
