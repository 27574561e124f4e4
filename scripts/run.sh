#!/usr/bin/env bash
# Installs what is needed, builds a release and starts Tavrel on the sample database.
# Without a display it runs Tavrel under Xvfb and saves a screenshot of the main window.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVREL_TESTS=OFF
cmake --build "$build" -j"$(nproc)" --target Tavrel Brimlet
bin="$PWD/$build/bin"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin/Tavrel" "$@"
fi

shot="$PWD/build/tavrel-main.png"
rm -f "$shot"
echo "No display found: running Tavrel under Xvfb."
TAVREL_SCREENSHOT="$shot" xvfb-run -a -s "-screen 0 1280x1024x24" "$bin/Tavrel" "$@"
if [ -f "$shot" ]; then
  echo "Screenshot of the main window: $shot"
else
  echo "Tavrel ended without a screenshot." >&2
  exit 1
fi
