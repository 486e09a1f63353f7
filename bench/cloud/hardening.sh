#!/usr/bin/env bash
# The figures of the hardening work, with wrk on 127.0.0.1, every run bounded by DURATION:
#   1. the leaderboard's top 100 (of 100,000 entries) at 64 connections, beside nginx serving the same bytes;
#   2. the same while an attacker sends 1 MiB bodies of 120,000 keys without a token;
#   3. an authenticated document GET (token and account checks on every request), and the same on
#      OLD_BIN when given (a build from before the revocation checks);
#   4. /health while 10,000 idle connections are held open.
#   bench/cloud/hardening.sh [path/to/velquor-cloud]
# Settings: SERVER_CPUS (0,1), CLIENT_CPUS (2-5), ATTACK_CPUS (6,7), DURATION (10s), CONNECTIONS (64),
# OLD_BIN (unset). Only the processes this script starts are stopped, by their pid.
set -euo pipefail
source "$(dirname "$0")/common.sh"
attack_cpus=${ATTACK_CPUS:-6,7}

profile() {  # base url: a profile to read, for the bench account
  curl -s -X PATCH -H "Authorization: Bearer $VELQUOR_TOKEN" \
    "$1/v1/projects/demo-velquor/databases/(default)/documents/player_profiles/$VELQUOR_UID" \
    -d '{"fields":{"player_name":{"stringValue":"Bench"},"highest_score":{"integerValue":"5"}}}' >/dev/null
}

start_cloud "$bin" "$work/data"
stop_cloud
seed "$work/data" 100000
start_cloud "$bin" "$work/data"
query="$base/v1/projects/demo-velquor/databases/(default)/documents:runQuery"
mkdir -p "$work/www"
curl -s -X POST "$query" -d '{"structuredQuery":{"from":[{"collectionId":"leaderboard"}],"orderBy":[{"field":{"fieldPath":"score"},"direction":"DESCENDING"}],"limit":100}}' > "$work/www/top100.json"

load "1. leaderboard top 100 of 100,000, velquor-cloud on 2 cores ($(wc -c < "$work/www/top100.json") bytes)" "$query" runquery.lua
if start_nginx "$work/www"; then
  load "1. nginx on 2 cores, the same bytes (baseline)" "http://127.0.0.1:$nport/top100.json"
  stop_nginx
fi

taskset -c "$attack_cpus" wrk -t2 -c4 -d"$duration" -s "$here/hostile.lua" "$base" > "$work/attack.txt" &
attack_pid=$!; pids+=("$attack_pid")
load "2. leaderboard top 100 while an attacker sends 120,000-key bodies on 4 connections" "$query" runquery.lua
wait "$attack_pid" || true
echo "   attacker:"; report < "$work/attack.txt"

account "$base"
profile "$base"
load "3. authenticated GET of a profile" "$base" get.lua

echo "== 4. /health while 10,000 idle connections are open"
python3 - "$port" 10000 "$work/idle.ready" <<'PY' &
import resource, socket, sys, time
port, n, ready = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
resource.setrlimit(resource.RLIMIT_NOFILE, (n + 100, max(n + 100, resource.getrlimit(resource.RLIMIT_NOFILE)[1])))
held = []
for _ in range(n):
    s = socket.socket(); s.connect(("127.0.0.1", port)); held.append(s)
open(ready, "w").close()
time.sleep(20)
PY
idle_pid=$!; pids+=("$idle_pid")
for _ in $(seq 300); do [ -f "$work/idle.ready" ] && break; sleep 0.1; done
echo "   open connections: $(ls /proc/$server_pid/fd | wc -l) descriptors in the server"
taskset -c "$client_cpus" wrk -t1 -c1 -d5s --latency "$base/health" | report
kill "$idle_pid" 2>/dev/null || true
stop_cloud

if [ -n "${OLD_BIN:-}" ]; then
  start_cloud "$OLD_BIN" "$work/old-data"
  account "$base"
  profile "$base"
  load "3. authenticated GET of a profile on OLD_BIN (no revocation checks)" "$base" get.lua
  stop_cloud
fi
