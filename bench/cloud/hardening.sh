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
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
bin=${1:-$repo/build/native/apps/cloud/velquor-cloud}
server_cpus=${SERVER_CPUS:-0,1}
client_cpus=${CLIENT_CPUS:-2-5}
attack_cpus=${ATTACK_CPUS:-6,7}
duration=${DURATION:-10s}
connections=${CONNECTIONS:-64}
command -v wrk >/dev/null || { echo "wrk is not installed (apt-get install wrk)"; exit 1; }
command -v nginx >/dev/null || { echo "nginx is not installed (apt-get install nginx-light)"; exit 1; }
work=$(mktemp -d /tmp/velquor-hardening-XXXXXX)
chmod 755 "$work"  # nginx's workers read its files as another user
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }
report() { grep -E "Requests/sec|Latency  |50%|99%|Non-2xx|Socket errors" | sed 's/^/   /'; }

start() {  # binary, data dir → sets port and server_pid
  port=$(free_port)
  taskset -c "$server_cpus" "$1" --port "$port" --data-dir "$2" --threads 2 --hash-threads 2 --access-log off \
    --address-attempts 10000000 --account-failures 10000000 > "$work/server-$port.log" 2>&1 &
  server_pid=$!
  pids+=("$server_pid")
  for _ in $(seq 100); do curl -sf "http://127.0.0.1:$port/health" >/dev/null && return; sleep 0.1; done
  echo "the server did not start"; cat "$work/server-$port.log"; exit 1
}
stop() { kill -TERM "$server_pid"; wait "$server_pid" || true; }

seed() {  # data dir: 100,000 leaderboard entries written into the file the server made
  python3 - "$1/velquor.sqlite3" <<'PY'
import json, random, sqlite3, sys, time
db = sqlite3.connect(sys.argv[1]); now = int(time.time() * 1e6); random.seed(1)
rows, order = [], []
for i in range(100000):
    doc_id = "bench%07d" % i; score = random.randrange(0, 10**9)
    fields = {"player_name": {"stringValue": "Player %d" % i}, "player_title": {"stringValue": "Affiliate"},
              "icon_index": {"integerValue": str(i % 12)}, "score": {"integerValue": str(score)}}
    rows.append(("leaderboard", doc_id, json.dumps(fields, separators=(",", ":")), now, now))
    order.append(("leaderboard", "score", doc_id, 2, score, None))
db.executemany("INSERT INTO documents VALUES (?,?,?,?,?)", rows)
db.executemany("INSERT INTO document_order VALUES (?,?,?,?,?,?)", order)
db.commit()
PY
}

account() {  # base url → exports VELQUOR_TOKEN, VELQUOR_UID, and a profile to read
  local a
  a=$(curl -s -X POST -H 'Content-Type: application/json' "$1/identitytoolkit.googleapis.com/v1/accounts:signUp?key=bench" \
    -d '{"email":"bench@example.com","password":"bench-password","returnSecureToken":true}')
  export VELQUOR_TOKEN=$(echo "$a" | python3 -c 'import json,sys; print(json.load(sys.stdin)["idToken"])')
  export VELQUOR_UID=$(echo "$a" | python3 -c 'import json,sys; print(json.load(sys.stdin)["localId"])')
  curl -s -X PATCH -H "Authorization: Bearer $VELQUOR_TOKEN" \
    "$1/v1/projects/demo-velquor/databases/(default)/documents/player_profiles/$VELQUOR_UID" \
    -d '{"fields":{"player_name":{"stringValue":"Bench"},"highest_score":{"integerValue":"5"}}}' >/dev/null
}

start "$bin" "$work/data"
stop
seed "$work/data"
start "$bin" "$work/data"
base="http://127.0.0.1:$port"
query="$base/v1/projects/demo-velquor/databases/(default)/documents:runQuery"
curl -s -X POST "$query" -d '{"structuredQuery":{"from":[{"collectionId":"leaderboard"}],"orderBy":[{"field":{"fieldPath":"score"},"direction":"DESCENDING"}],"limit":100}}' > "$work/top100.json"

echo "== 1. leaderboard top 100 of 100,000, $connections connections, velquor-cloud on 2 cores ($(wc -c < "$work/top100.json") bytes)"
taskset -c "$client_cpus" wrk -t2 -c"$connections" -d"$duration" --latency -s "$here/runquery.lua" "$query" | report

mkdir -p "$work/nginx/www" && cp "$work/top100.json" "$work/nginx/www/top100.json"
nport=$(free_port)
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 2; daemon off; pid $work/nginx/nginx.pid; error_log $work/nginx/error.log;
events { worker_connections 4096; }
http { access_log off; server { listen 127.0.0.1:$nport reuseport; root $work/nginx/www; } }
CONF
taskset -c "$server_cpus" nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
ng_pid=$!; pids+=("$ng_pid"); sleep 0.5
echo "== 1. nginx on 2 cores, the same bytes (baseline)"
taskset -c "$client_cpus" wrk -t2 -c"$connections" -d"$duration" --latency "http://127.0.0.1:$nport/top100.json" | report
kill "$ng_pid"

echo "== 2. leaderboard top 100 while an attacker sends 120,000-key bodies on 4 connections"
taskset -c "$attack_cpus" wrk -t2 -c4 -d"$duration" -s "$here/hostile.lua" "$base" > "$work/attack.txt" &
attack_pid=$!; pids+=("$attack_pid")
taskset -c "$client_cpus" wrk -t2 -c"$connections" -d"$duration" --latency -s "$here/runquery.lua" "$query" | report
wait "$attack_pid" || true
echo "   attacker:"; report < "$work/attack.txt"

account "$base"
echo "== 3. authenticated GET of a profile, $connections connections"
taskset -c "$client_cpus" wrk -t2 -c"$connections" -d"$duration" --latency -s "$here/get.lua" "$base" | report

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
stop

if [ -n "${OLD_BIN:-}" ]; then
  start "$OLD_BIN" "$work/old-data"
  account "http://127.0.0.1:$port"
  echo "== 3. authenticated GET of a profile on OLD_BIN (no revocation checks)"
  taskset -c "$client_cpus" wrk -t2 -c"$connections" -d"$duration" --latency -s "$here/get.lua" "http://127.0.0.1:$port" | report
  stop
fi
