#!/usr/bin/env bash
# Times Tavrel from process start to its main window shown with a company database open,
# and reports its peak resident memory. Usage: bench/startup.sh <bin folder> [database]
# Needs xvfb-run when there is no display.
set -euo pipefail
bin=${1:?bin folder of a release build}
db=${2:-build/large.tvl}
db=$(readlink -f "$db")
runner=()
if [ -z "${DISPLAY:-}" ]; then runner=(xvfb-run -a -s "-screen 0 1280x1024x24"); fi
for i in 1 2 3 4 5; do
  TAVREL_QUIT_WHEN_SHOWN=1 "${runner[@]}" /usr/bin/time -f "process %e s, peak RSS %M KB" "$bin/Tavrel" "$db" 2>&1 \
    | grep -E "shown after|peak RSS" | tr '\n' ' '
  echo
done
