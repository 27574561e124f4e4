#!/usr/bin/env bash
# Makes the Debian package tavrel_VERSION_ARCH.deb from a release build.
# Usage: scripts/package.sh [BUILD_DIR [OUTPUT_DIR]]   (build/release and build/package
# unless given). A build folder that is already configured is built as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
out=${2:-build/package}
if [ ! -f "$build/CMakeCache.txt" ]; then
  bash scripts/deps.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVREL_TESTS=OFF -DTAVREL_BENCH=OFF
fi
cmake --build "$build" -j"$(nproc)"
mkdir -p "$out"
out=$(cd "$out" && pwd)
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" > "$out/cpack.log" || { cat "$out/cpack.log" >&2; exit 1; }
rm -rf "$out/_CPack_Packages" "$out/cpack.log"
ls "$out"/tavrel_*.deb
