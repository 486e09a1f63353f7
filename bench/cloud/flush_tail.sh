#!/usr/bin/env bash
# Where PATCH's tail with --sync full comes from: in turns, the profile PATCH at 64 connections and the
# disk's own fdatasync alone (fdatasync.py, on the file system of the server's data folder), so both are
# taken in the same minutes.
#   bench/cloud/flush_tail.sh [BINARY]
# Settings: ROUNDS (3), DURATION (5s for wrk; the probe runs as long), CONNECTIONS (64), SERVER_CPUS and
# CLIENT_CPUS as run.sh. The server runs with VELQUOR_CLOUD_PHASES=1 and prints, as it stops, where each
# request's time went (PhaseTimes.h): its "total" is the latency of each request as the server saw it, from
# its bytes' arrival to its answer's write. wrk's own latency is not that: wrk adds samples for the requests
# a stalled connection would have sent at its mean rate (a stall of S ms adds about S / interval of them,
# interval = duration × connections / requests), so one flush stall shows in its p99 many times over.
set -euo pipefail
source "$(dirname "$0")/common.sh" "${1:-}"
duration=${DURATION:-5s}
for round in $(seq "${ROUNDS:-3}"); do
  rm -rf "$work/data"
  VELQUOR_CLOUD_PHASES=1 start_cloud "$bin" "$work/data" full
  account "$base"
  echo "-- round $round, load $(cut -d' ' -f1 /proc/loadavg)"
  echo "velquor-cloud: profile PATCH, synchronous=full, $connections connections"
  taskset -c "$client_cpus" wrk -t2 -c"$connections" -d"$duration" --latency -s "$here/patch.lua" "$base" | report
  stop_cloud
  sed 's/^/   /' "$work/server-$port.log"
  DURATION=${duration%s} "$here/fdatasync.py" "$work" | sed 's/^/   /'
  DURATION=${duration%s} THREADS=4 "$here/fdatasync.py" "$work" | sed 's/^/   /'
done
