#!/usr/bin/env bash
# Checks the files that put Kestrel on the Linux desktop with the tools the
# desktop itself reads them with, then builds the Debian package and checks
# what it holds and what it depends on.
set -euo pipefail
build="$1"
sources="$2"
id="$3"
version="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

desktop="$sources/$id.desktop"
mime="$sources/$id.xml"
icon="$sources/$id.svg"
metainfo="$build/packaging/$id.metainfo.xml"

# The menu entry and the software-centre entry; either tool exits non-zero
# on an error.
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo"
xmllint --noout "$mime" "$icon"

# A MIME database built from the file type alone must give *.vpk files the
# VPK type (the glob) and know the type's signature (the magic).
if command -v update-mime-database >/dev/null 2>&1; then
  mkdir -p "$work/mime/packages"
  cp "$mime" "$work/mime/packages/"
  update-mime-database "$work/mime"
  found="$(python3 - "$work/mime/globs2" x.vpk <<'PY'
import fnmatch, sys
best = (-1, "")
for line in open(sys.argv[1]):
    if line.startswith("#"):
        continue
    weight, mimetype, pattern = line.rstrip("\n").split(":")[:3]
    if fnmatch.fnmatchcase(sys.argv[2], pattern) and int(weight) > best[0]:
        best = (int(weight), mimetype)
print(best[1])
PY
)"
  if [ "$found" != "application/x-vpk" ]; then
    echo "x.vpk maps to '$found', not application/x-vpk" >&2
    exit 1
  fi
  grep -aq "application/x-vpk" "$work/mime/magic"
fi

# The package itself, built from this build's install rules.
cpack -G DEB -B "$work/deb" --config "$build/CPackConfig.cmake" >"$work/cpack.log" ||
  { cat "$work/cpack.log" >&2; exit 1; }
deb="$(find "$work/deb" -maxdepth 1 -name 'kestrel_*.deb')"
test -n "$deb" || { echo "cpack made no kestrel_*.deb" >&2; exit 1; }

contents="$(dpkg-deb -c "$deb" | awk '{print $NF}')"
for path in ./usr/bin/kestrel \
  "./usr/share/applications/$id.desktop" \
  "./usr/share/icons/hicolor/scalable/apps/$id.svg" \
  "./usr/share/metainfo/$id.metainfo.xml" \
  "./usr/share/mime/packages/$id.xml" \
  ./usr/share/doc/kestrel/copyright; do
  if ! grep -qxF "$path" <<<"$contents"; then
    echo "the package lacks $path" >&2
    exit 1
  fi
done

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kestrel ] || { echo "package name is '$(field Package)'" >&2; exit 1; }
[ "$(field Version)" = "$version" ] || { echo "package version '$(field Version)', project $version" >&2; exit 1; }
depends="$(field Depends)"
for lib in libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins libqt6svg6 qt6-image-formats-plugins libqt6multimedia6; do
  if ! grep -qE "(^|, )$lib( |,|$)" <<<"$depends"; then
    echo "Depends lacks $lib: $depends" >&2
    exit 1
  fi
done

# Unpacked, the tree must hold together as the desktop sees it: the
# metainfo's launchable finds the desktop entry and the entry its icon, the
# release in the metainfo is the package's version, and the program carries
# no debug sections.
dpkg-deb -x "$deb" "$work/root"
appstreamcli validate-tree --no-net "$work/root"
# The software centre shows the licence and the screenshots; the copyright
# file is machine-readable (DEP-5) and names the same licence.
grep -qF "<project_license>GPL-3.0-or-later</project_license>" "$metainfo"
grep -qF "<screenshot type=\"default\">" "$metainfo"
copyright="$work/root/usr/share/doc/kestrel/copyright"
head -1 "$copyright" | grep -qF "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
grep -qx "License: GPL-3.0-or-later" "$copyright"
grep -qF "<release version=\"$version\"" "$work/root/usr/share/metainfo/$id.metainfo.xml"
if readelf -S "$work/root/usr/bin/kestrel" | grep -q '\.debug_info'; then
  echo "the packaged program is not stripped" >&2
  exit 1
fi
echo "package $(basename "$deb") holds Kestrel and its desktop files"
