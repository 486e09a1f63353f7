#!/usr/bin/env bash
# Two builds of velquor-cloud in turns on the same pinned cores, and nginx serving the same answer's bytes
# right after each refresh run: on a shared machine only figures taken in the same minutes compare.
#   bench/cloud/ab.sh OLD_BINARY NEW_BINARY
# Settings: FIGURES ("refresh full normal": token refresh, profile PATCH with synchronous=FULL and NORMAL;
# also "top": the leaderboard's top 100 of DOCS (100,000) entries),
# ROUNDS (3, each old then new), DURATION (5s), CONNECTIONS (64), SERVER_CPUS and CLIENT_CPUS as run.sh.
# Each line: requests/s, p50 and p99, and the server's CPU time per request (user + system, /proc/PID/stat;
# for nginx its workers' too): on shared cores the CPU per request moves less than the rate.
set -euo pipefail
source "$(dirname "$0")/common.sh" "$1"
old=$1 new=$2
duration=${DURATION:-5s}
rounds=${ROUNDS:-3}
www=$work/www
mkdir -p "$www"
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
run() {  # label, url, lua → one line
  local before out n rate p50 p99 used
  before=$(cpu "$server_pid")
  out=$(taskset -c "$client_cpus" wrk -t2 -c"$connections" -d"$duration" --latency -s "$here/$3" "$2")
  used=$(($(cpu "$server_pid") - before))
  n=$(echo "$out" | awk '/requests in/ {print $1}')
  rate=$(echo "$out" | awk '/Requests\/sec/ {print $2}')
  p50=$(echo "$out" | awk '$1 == "50%" {print $2}')
  p99=$(echo "$out" | awk '$1 == "99%" {print $2}')
  printf '%-34s %10s req/s  p50 %8s  p99 %8s  %5d µs CPU/request\n' "$1" "$rate" "$p50" "$p99" $((used * 1000000 / ticks / (n > 0 ? n : 1)))
}
nginx_cpu() { local t=0 p; for p in $nginx_pid $(pgrep -P "$nginx_pid"); do t=$((t + $(cpu "$p"))); done; echo $t; }
nginx_run() {  # label, file
  local out before used n
  before=$(nginx_cpu)
  out=$(taskset -c "$client_cpus" wrk -t2 -c"$connections" -d"$duration" --latency "http://127.0.0.1:$nport/$2")
  used=$(($(nginx_cpu) - before))
  n=$(echo "$out" | awk '/requests in/ {print $1}')
  printf '%-34s %10s req/s  p50 %8s  p99 %8s  %5d µs CPU/request\n' "$1" "$(echo "$out" | awk '/Requests\/sec/ {print $2}')" \
    "$(echo "$out" | awk '$1 == "50%" {print $2}')" "$(echo "$out" | awk '$1 == "99%" {print $2}')" $((used * 1000000 / ticks / (n > 0 ? n : 1)))
}
if [[ " ${FIGURES:-} " == *" top "* ]]; then  # one seeded leaderboard, copied for each run
  start_cloud "$old" "$work/seeded"
  stop_cloud
  seed "$work/seeded" "${DOCS:-100000}"
fi
for figure in ${FIGURES:-refresh full normal}; do
  sync=normal
  [ "$figure" = full ] && sync=full
  for round in $(seq "$rounds"); do
    for which in old new; do
      b=$old
      [ "$which" = new ] && b=$new
      rm -rf "$work/data"
      [ "$figure" = top ] && cp -r "$work/seeded" "$work/data"
      start_cloud "$b" "$work/data" "$sync"
      account "$base"
      if [ "$figure" = top ]; then
        curl -s -X POST "$base/v1/projects/demo-velquor/databases/(default)/documents:runQuery" \
          -d '{"structuredQuery":{"from":[{"collectionId":"leaderboard"}],"orderBy":[{"field":{"fieldPath":"score"},"direction":"DESCENDING"}],"limit":100}}' \
          > "$www/top100.json"
        run "$which: top 100" "$base/v1/projects/demo-velquor/databases/(default)/documents:runQuery" runquery.lua
      elif [ "$figure" = refresh ]; then
        curl -s -X POST -H 'Content-Type: application/x-www-form-urlencoded' "$base/securetoken.googleapis.com/v1/token?key=bench" \
          -d "grant_type=refresh_token&refresh_token=$VELQUOR_REFRESH_TOKEN" > "$www/refresh.json"
        run "$which: token refresh" "$base/securetoken.googleapis.com/v1/token?key=bench" refresh.lua
      else
        run "$which: profile PATCH, $sync" "$base" patch.lua
      fi
      stop_cloud
      if [ "$figure" = refresh ] || [ "$figure" = top ]; then
        [ -n "${nport:-}" ] || start_nginx "$www" || nport=
        [ -n "${nport:-}" ] && nginx_run "   nginx, the same answer" "$([ "$figure" = top ] && echo top100.json || echo refresh.json)"
      fi
    done
  done
done
if [ -n "${nport:-}" ]; then stop_nginx; fi
