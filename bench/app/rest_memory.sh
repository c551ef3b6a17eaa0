#!/usr/bin/env bash
# Kestrel's memory at rest: starts the program under Xvfb on a sample game
# folder with a fresh settings folder, leaves it alone for a few seconds (the
# mod-site tab is never opened), then prints its resident memory (VmRSS) and
# the Chromium helper processes (QtWebEngineProcess) running under it.
#
#   bench/app/rest_memory.sh [path/to/kestrel] [seconds]
#
# Needs xvfb-run and python3 (scripts/setup installs both). Not a timed test:
# run it by hand before and after a change to the start-up path.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
kestrel="${1:-$here/build/src/app/kestrel}"
wait_s="${2:-5}"
[ -x "$kestrel" ] || { echo "no program at $kestrel: build the kestrel target first" >&2; exit 1; }
kestrel="$(cd "$(dirname "$kestrel")" && pwd)/$(basename "$kestrel")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$here/scripts/sample-game" "$work/game" >/dev/null
mkdir -p "$work/config/Kestrel"
printf 'Path=%s\r\nTheme=Cobalt\r\nAutoUpdate=0\r\n' "$work/game" >"$work/config/Kestrel/Kestrel.cfg"

# Inside the X server's session: start Kestrel, wait, read its figures, end it.
cat >"$work/measure.sh" <<'INNER'
#!/usr/bin/env bash
set -u
"$KESTREL" >"$WORK/kestrel.log" 2>&1 &
pid=$!
sleep "$WAIT_S"
if ! kill -0 "$pid" 2>/dev/null; then
  echo "Kestrel ended before it was measured:" >&2
  cat "$WORK/kestrel.log" >&2
  exit 1
fi
rss_kb="$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")"
# Every process descending from Kestrel, with its name and resident memory.
helpers="$(python3 - "$pid" <<'PY'
import os, sys
root = int(sys.argv[1])
parent, name, rss = {}, {}, {}
for entry in os.listdir("/proc"):
    if not entry.isdigit():
        continue
    try:
        with open(f"/proc/{entry}/status") as f:
            fields = dict(line.split(":", 1) for line in f if ":" in line)
    except OSError:
        continue
    pid = int(entry)
    parent[pid] = int(fields["PPid"])
    name[pid] = fields["Name"].strip()
    rss[pid] = int(fields.get("VmRSS", "0 kB").split()[0])
count, total = 0, 0
for pid in parent:
    p = parent[pid]
    while p and p != root:
        p = parent.get(p, 0)
    if p == root and name[pid].startswith("QtWebEngine"):
        count += 1
        total += rss[pid]
print(count, total)
PY
)"
kill "$pid"
wait "$pid" 2>/dev/null
read -r count helper_kb <<<"$helpers"
printf 'kestrel VmRSS: %d MB (%d kB)\n' $((rss_kb / 1024)) "$rss_kb"
printf 'QtWebEngineProcess processes: %d, together %d MB\n' "$count" $((helper_kb / 1024))
INNER
chmod +x "$work/measure.sh"
env -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$work/config" KESTREL="$kestrel" WORK="$work" WAIT_S="$wait_s" \
  xvfb-run -a -s "-screen 0 1280x800x24" "$work/measure.sh"
