#!/usr/bin/env bash
# Makes the Debian package of a build with scripts/package.sh into a temporary folder and
# checks its name, its listing and its control fields.
# Usage: check_package.sh BUILD_DIR SOURCE_DIR. Skipped (status 77) without dpkg-deb.
set -uo pipefail
build=$1
source=$2
command -v dpkg-deb > /dev/null || { echo "dpkg-deb not found: skipped"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

bash "$source/scripts/package.sh" "$build" "$tmp" > "$tmp/package.log" 2>&1 || { cat "$tmp/package.log"; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$tmp/tavrel_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$tmp"; fail "no package named $(basename "$deb")"; exit 1; }

dpkg-deb -c "$deb" | awk '{ print $6 }' > "$tmp/listing"
for f in usr/bin/Tavrel usr/bin/Brimlet usr/share/tavrel/Template.tvl usr/share/tavrel/testdata.tvl \
  usr/share/tavrel/help/index.html usr/share/applications/tavrel.desktop usr/share/applications/brimlet.desktop \
  usr/share/mime/packages/tavrel.xml usr/share/metainfo/org.example.tavrel.Tavrel.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/tavrel.svg usr/share/icons/hicolor/48x48/apps/tavrel.png \
  usr/share/man/man1/tavrel.1.gz usr/share/man/man1/brimlet.1.gz usr/share/doc/tavrel/copyright; do
  grep -qx "\./$f" "$tmp/listing" || fail "not in the package: /$f"
done
# Everything lies under /usr, and nothing of the build or the tests came along.
grep -v -e '^\./$' -e '^\./usr/' "$tmp/listing" && fail "files outside /usr"
grep -E 'tst_|makedb|svgtopng|CMake|\.a$' "$tmp/listing" && fail "build files in the package"
dpkg-deb -c "$deb" | awk '$2 != "root/root" { print }' | grep . && fail "files not owned by root"

# Each field is read whole before it is looked at: a reader that stops early would cut
# dpkg-deb off and fail the pipe.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tavrel ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
maintainer=$(field Maintainer)
[[ "$maintainer" =~ ^Tavrel\ Software\ Cooperative\ \<.+@.+\>$ ]] || fail "Maintainer: $maintainer"
description=$(field Description)
summary=${description%%$'\n'*}
[ "$summary" = "invoicing for a small business" ] || fail "Description: $summary"
long=${description#*$'\n'}
[ "$long" != "$description" ] || fail "no long description"
grep -v '^ [^ ;]' <<< "$long" && fail "long description lines not as Debian writes them"
depends=$(field Depends)
for dep in libc6 libqt6widgets6 libqt6core6 libsqlite3-0 qt6-qpa-plugins libqt6svg6; do
  echo "$depends" | grep -Eq "(^|, )$dep( |,|$)" || fail "Depends lacks $dep: $depends"
done

[ "$failures" -eq 0 ] && echo "package $(basename "$deb") checked"
exit $((failures > 0))
