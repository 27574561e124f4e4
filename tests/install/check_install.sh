#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks the installed tree: every file in its
# freedesktop.org place, the desktop entries, AppStream metadata and file type valid, and
# the installed programs finding their files and writing only in the user's own folders.
# Usage: check_install.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1
source=$2
tmp=$(mktemp -d)
trap 'chmod -R u+w "$tmp"; rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! cmake --install "$build" --prefix "$prefix" > "$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"
  fail "cmake --install"
  exit 1
fi

expect() { for f; do [ -f "$prefix/$f" ] || fail "not installed: $f"; done; }
expect share/tavrel/Template.tvl share/tavrel/testdata.tvl \
  share/applications/tavrel.desktop share/applications/brimlet.desktop \
  share/mime/packages/tavrel.xml \
  share/metainfo/org.example.tavrel.Tavrel.metainfo.xml share/metainfo/org.example.tavrel.Brimlet.metainfo.xml \
  share/man/man1/tavrel.1.gz share/man/man1/brimlet.1.gz share/doc/tavrel/copyright
for program in Tavrel Brimlet; do
  [ -x "$prefix/bin/$program" ] || fail "not installed as a program: bin/$program"
done
for page in "$source"/resources/help/*; do
  expect "share/tavrel/help/$(basename "$page")"
done

# PNG width and height are the 4-byte big-endian numbers at offsets 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'; }
for icon in tavrel brimlet; do
  expect "share/icons/hicolor/scalable/apps/$icon.svg"
  for size in 16 24 32 48 64 128 256; do
    png=share/icons/hicolor/${size}x${size}/apps/$icon.png
    expect "$png"
    [ -f "$prefix/$png" ] && [ "$(png_size "$prefix/$png")" != "${size}x${size}" ] &&
      fail "$png is $(png_size "$prefix/$png")"
  done
done

# The entries, the metadata and the file type pass their own tools, and agree with each other.
desktop-file-validate "$prefix"/share/applications/*.desktop || fail "desktop-file-validate"
for m in "$prefix"/share/metainfo/*.xml; do
  appstreamcli validate --no-net "$m" > "$tmp/appstream.log" 2>&1 || { cat "$tmp/appstream.log"; fail "appstreamcli validate $m"; }
done
xmllint --noout "$prefix/share/mime/packages/tavrel.xml" || fail "xmllint"
for entry in tavrel brimlet; do
  desktop=$prefix/share/applications/$entry.desktop
  exe=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ -x "$prefix/bin/$exe" ] || fail "$entry.desktop starts $exe, which is not installed"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$entry.desktop shows icon $icon, not installed"
done
type=$(sed -n 's/^MimeType=\([^;]*\);/\1/p' "$prefix/share/applications/tavrel.desktop")
[ "$type" = application/x-tavrel-company ] || fail "tavrel.desktop opens '$type'"
update-mime-database "$prefix/share/mime" > /dev/null 2>&1 || fail "update-mime-database"
grep -q "^50:$type:\*\.tvl$" "$prefix/share/mime/globs2" || fail "*.tvl is not $type"
grep -q "^$type application/vnd.sqlite3$" "$prefix/share/mime/subclasses" || fail "$type is no kind of SQLite database"

# The installed programs, in a fresh user account without a display for Brimlet and an
# offscreen one for Tavrel.
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/data XDG_CONFIG_HOME=$tmp/home/config XDG_RUNTIME_DIR=$tmp/home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS=detect_leaks=0
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
sample=$prefix/share/tavrel/testdata.tvl
sample_sum=$(sha256sum < "$sample")

"$prefix/bin/Brimlet" --version | grep -q '^Brimlet [0-9]' || fail "installed Brimlet --version"
"$prefix/bin/Tavrel" --version | grep -q '^Tavrel [0-9]' || fail "installed Tavrel --version"
"$prefix/bin/Brimlet" --report "$sample" > "$tmp/report.txt" || fail "installed Brimlet --report"
cmp -s "$tmp/report.txt" "$XDG_DATA_HOME/Brimlet/Brimle.txt" || fail "the report is not in the user's data folder"

# First start: the sample company is copied into the user's data folder and opened there.
QT_QPA_PLATFORM=offscreen TAVREL_SCREENSHOT=$tmp/shot.png timeout 120 "$prefix/bin/Tavrel" > "$tmp/tavrel.log" 2>&1 ||
  { cat "$tmp/tavrel.log"; fail "installed Tavrel did not start and end"; }
[ -f "$tmp/shot.png" ] || fail "installed Tavrel showed no main window"
[ -f "$XDG_DATA_HOME/Tavrel/testdata.tvl" ] || fail "the sample company was not copied to the user's data folder"
grep -rqs "$XDG_DATA_HOME/Tavrel/testdata.tvl" "$XDG_CONFIG_HOME/Tavrel" || fail "Tavrel did not open the user's copy"

[ "$(sha256sum < "$sample")" = "$sample_sum" ] || fail "the installed sample company was changed"
extra=$(ls "$prefix/bin" | grep -v -x -e Tavrel -e Brimlet)
[ -z "$extra" ] || fail "the programs wrote beside themselves: $extra"

[ "$failures" -eq 0 ] && echo "installed tree checked"
exit $((failures > 0))
