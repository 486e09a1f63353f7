#!/usr/bin/env bash
# Where PATCH's tail with --sync full comes from: in turns, the profile PATCH at 64 connections and the
# disk's own fdatasync alone (fdatasync.py, on the file system of the server's data folder), so both are
# taken in the same minutes.
#   bench/cloud/flush_tail.sh [BINARY]
# Settings: ROUNDS (3), DURATION (5s for wrk; the probe runs as long), CONNECTIONS (64), SERVER_CPUS and
# CLIENT_CPUS as run.sh. The server's log is printed after each run: a build that times its writes (queue,
# group, flush) prints its figures there when it stops.
set -euo pipefail
source "$(dirname "$0")/common.sh" "${1:-}"
duration=${DURATION:-5s}
for round in $(seq "${ROUNDS:-3}"); do
  rm -rf "$work/data"
  start_cloud "$bin" "$work/data" full
  account "$base"
  echo "-- round $round, load $(cut -d' ' -f1 /proc/loadavg)"
  echo "velquor-cloud: profile PATCH, synchronous=full, $connections connections"
  taskset -c "$client_cpus" wrk -t2 -c"$connections" -d"$duration" --latency -s "$here/patch.lua" "$base" | report
  stop_cloud
  sed 's/^/   /' "$work/server-$port.log"
  DURATION=${duration%s} "$here/fdatasync.py" "$work" | sed 's/^/   /'
  DURATION=${duration%s} THREADS=4 "$here/fdatasync.py" "$work" | sed 's/^/   /'
done
