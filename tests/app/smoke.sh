#!/usr/bin/env bash
# Starts Kestrel offscreen on a sample game folder and lets it close itself:
# start-up, settings, scan and list fill must run without a crash.
set -euo pipefail
kestrel="$1"
sample="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$sample" "$work/game" >/dev/null
mkdir -p "$work/config/Kestrel"
printf '[Settings]\r\nPath=%s\r\nTheme=Cobalt\r\nAutoRefresh=1\r\nAutoUpdate=0\r\nUpdated=0\r\nGrouping=3\r\n' \
  "$work/game" > "$work/config/Kestrel/Kestrel.cfg"
cd "$work"
XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen KESTREL_QUIT_AFTER_MS=2500 "$kestrel"
# The scan wrote the default info files and closing saved the settings.
test -f "$work/game/tf/custom_info/mastercomfig.txt"
grep -q "Grouping=3" "$work/config/Kestrel/Kestrel.cfg"
echo "Kestrel started, scanned and closed"
