#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test without a display, with a throw-away PostgreSQL server for the
# tests of the server engine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

build=build/asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVREL_SANITIZE=ON -DTAVREL_BENCH=OFF
cmake --build "$build" -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
# pg_virtualenv makes a temporary cluster (-t: in a temporary folder, also when run as
# root), sets PGHOST, PGPORT, PGUSER, PGPASSWORD and PGDATABASE for the tests, and
# removes the cluster when they end.
pg_virtualenv -t ctest --output-on-failure -j"$(nproc)" --timeout 600
