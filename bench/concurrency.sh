#!/bin/sh
# Several Tavrels at once in one server company (bench_concurrency, see README.md): the large
# company copied by Brimlet into a new server database, then measured there.
#
#   bench/concurrency.sh [BUILD_DIR]        (default build/release)
#
# TAVREL_LARGE_DB names the company file (default build/large.tvl), TAVREL_BENCH_SECONDS the
# seconds of each run (default 10). Without a server in the PG* variables, it runs itself
# under a throw-away one (pg_virtualenv -t, from Debian's postgresql-common).
set -eu
build=${1:-build/release}
if [ -z "${PGHOST:-}" ]; then
    exec pg_virtualenv -t "$0" "$build"
fi
large=${TAVREL_LARGE_DB:-build/large.tvl}
if [ ! -f "$large" ]; then
    echo "concurrency.sh: no company file at $large; make one with gen_large_db (see bench/README.md)" \
         "or point TAVREL_LARGE_DB at one." >&2
    exit 1
fi
export QT_QPA_PLATFORM=offscreen

database=tavrel_concurrency_$$
# A socket folder is written into the address with its slashes escaped.
host=$(printf '%s' "$PGHOST" | sed 's|/|%2F|g')
uri="postgresql://${PGUSER:-$(id -un)}@$host:${PGPORT:-5432}/$database"
createdb "$database"
# The server may be one that outlives this run: the copy goes with it.
trap 'dropdb --if-exists --force "$database"' EXIT
"$build/bin/Brimlet" --copy "$large" "$uri"
TAVREL_SERVER_URI=$uri "$build/bench/bench_concurrency"
