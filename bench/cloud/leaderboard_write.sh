#!/usr/bin/env bash
# A leaderboard write's cost against the leaderboard's size: serial PATCH (1 connection) of one player's
# entry with 1,000, 100,000 and 1,000,000 other entries in the collection.
#   bench/cloud/leaderboard_write.sh [path/to/velquor-cloud]
# Settings: SIZES ("1000 100000 1000000"), SERVER_CPUS (0,1), CLIENT_CPUS (2-5), DURATION (10s).
set -euo pipefail
source "$(dirname "$0")/common.sh"
for n in ${SIZES:-1000 100000 1000000}; do
  start_cloud "$bin" "$work/data-$n"
  stop_cloud
  seed "$work/data-$n" "$n"
  start_cloud "$bin" "$work/data-$n"
  account "$base" "bench$n@example.com"
  load "serial leaderboard PATCH, $n entries" "$base" leaderboard.lua 1 1
  stop_cloud
  rm -rf "$work/data-$n"
done
