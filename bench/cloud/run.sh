#!/usr/bin/env bash
# Benchmarks velquor-cloud with wrk on 127.0.0.1: the leaderboard runQuery over 100,000 documents, a
# profile PATCH with synchronous=NORMAL and FULL, token refresh, sign-in, and as baselines nginx serving
# the same bytes as the runQuery answer and the Firebase Auth emulator's sign-in.
#   bench/cloud/run.sh [path/to/velquor-cloud]      (default build/native/apps/cloud/velquor-cloud)
# Settings: SERVER_CPUS (default 0,1), CLIENT_CPUS (default 2-5), DURATION (default 10s), CONNECTIONS (64).
# Every run is bounded by DURATION; only the processes this script starts are stopped, by their pid.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
bin=${1:-$repo/build/native/apps/cloud/velquor-cloud}
server_cpus=${SERVER_CPUS:-0,1}
client_cpus=${CLIENT_CPUS:-2-5}
duration=${DURATION:-10s}
connections=${CONNECTIONS:-64}
docs=${DOCS:-100000}
command -v wrk >/dev/null || { echo "wrk is not installed (apt-get install wrk)"; exit 1; }
command -v sqlite3 >/dev/null || { echo "sqlite3 is not installed"; exit 1; }
work=$(mktemp -d /tmp/velquor-bench-XXXXXX)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }

start_cloud() {  # data dir, sync mode → sets port and pid
  port=$(free_port)
  taskset -c "$server_cpus" "$bin" --port "$port" --data-dir "$1" --sync "$2" --threads 2 --hash-threads 2 \
    --access-log off --address-attempts 10000000 --account-failures 10000000 > "$work/cloud-$2.log" 2>&1 &
  cloud_pid=$!
  pids+=("$cloud_pid")
  for _ in $(seq 100); do curl -sf "http://127.0.0.1:$port/health" >/dev/null && return; sleep 0.1; done
  echo "velquor-cloud did not start"; cat "$work/cloud-$2.log"; exit 1
}
stop_cloud() { kill -TERM "$cloud_pid"; wait "$cloud_pid" || true; }

bench() {  # title, url, script, extra env...
  local title=$1 url=$2 script=$3
  echo "== $title"
  taskset -c "$client_cpus" wrk -t2 -c"$connections" -d"$duration" --latency -s "$here/$script" "$url" \
    | grep -E "Requests/sec|Latency|99%|Non-2xx|Socket errors" | sed 's/^/   /'
}

# The database with 100,000 leaderboard entries, written straight into the file the server made.
start_cloud "$work/data" normal
stop_cloud
python3 - "$work/data/velquor.sqlite3" "$docs" <<'PY'
import json, random, sqlite3, sys, time
db = sqlite3.connect(sys.argv[1]); n = int(sys.argv[2]); now = int(time.time() * 1e6); random.seed(1)
rows, order = [], []
for i in range(n):
    doc_id = "bench%07d" % i; score = random.randrange(0, 10**9)
    fields = {"player_name": {"stringValue": "Player %d" % i}, "player_title": {"stringValue": "Affiliate"},
              "icon_index": {"integerValue": str(i % 12)}, "score": {"integerValue": str(score)}}
    rows.append(("leaderboard", doc_id, json.dumps(fields, separators=(",", ":")), now, now))
    order.append(("leaderboard", "score", doc_id, 2, score, None))
db.executemany("INSERT INTO documents VALUES (?,?,?,?,?)", rows)
db.executemany("INSERT INTO document_order VALUES (?,?,?,?,?,?)", order)
db.commit()
PY

for sync in normal full; do
  start_cloud "$work/data" "$sync"
  base="http://127.0.0.1:$port"
  if [ "$sync" = normal ]; then
    lua_body='{"structuredQuery":{"from":[{"collectionId":"leaderboard"}],"orderBy":[{"field":{"fieldPath":"score"},"direction":"DESCENDING"}],"limit":100}}'
    curl -s -X POST "$base/v1/projects/demo-velquor/databases/(default)/documents:runQuery" -d "$lua_body" > "$work/top100.json"
    echo "runQuery answer: $(wc -c < "$work/top100.json") bytes"
    bench "leaderboard runQuery, top 100 of $docs (velquor-cloud, 2 cores)" "$base/v1/projects/demo-velquor/databases/(default)/documents:runQuery" runquery.lua
    signup=$(curl -s -X POST -H 'Content-Type: application/json' "$base/identitytoolkit.googleapis.com/v1/accounts:signUp?key=bench" \
      -d '{"email":"bench@example.com","password":"bench-password","returnSecureToken":true}')
  else
    signup=$(curl -s -X POST -H 'Content-Type: application/json' "$base/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=bench" \
      -d '{"email":"bench@example.com","password":"bench-password","returnSecureToken":true}')
  fi
  export VELQUOR_TOKEN=$(echo "$signup" | python3 -c 'import json,sys; print(json.load(sys.stdin)["idToken"])')
  export VELQUOR_UID=$(echo "$signup" | python3 -c 'import json,sys; print(json.load(sys.stdin)["localId"])')
  export VELQUOR_REFRESH_TOKEN=$(echo "$signup" | python3 -c 'import json,sys; print(json.load(sys.stdin)["refreshToken"])')
  bench "profile PATCH, synchronous=$sync" "$base" patch.lua
  if [ "$sync" = normal ]; then
    bench "token refresh" "$base/securetoken.googleapis.com/v1/token?key=bench" refresh.lua
    export VELQUOR_EMAIL=bench@example.com VELQUOR_PASSWORD=bench-password
    bench "sign-in (Argon2id, 2 hashing threads)" "$base/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=bench" signin.lua
  fi
  stop_cloud
done

if command -v nginx >/dev/null; then
  mkdir -p "$work/nginx/www" && cp "$work/top100.json" "$work/nginx/www/top100.json"
  nport=$(free_port)
  cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 2; daemon off; pid $work/nginx/nginx.pid; error_log $work/nginx/error.log;
events { worker_connections 4096; }
http { access_log off; server { listen 127.0.0.1:$nport reuseport; root $work/nginx/www; } }
CONF
  taskset -c "$server_cpus" nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
  ng_pid=$!; pids+=("$ng_pid"); sleep 0.5
  echo "== nginx, the same bytes as the runQuery answer (baseline)"
  taskset -c "$client_cpus" wrk -t2 -c"$connections" -d"$duration" --latency "http://127.0.0.1:$nport/top100.json" \
    | grep -E "Requests/sec|Latency|99%" | sed 's/^/   /'
  kill "$ng_pid"
fi

cli=$repo/node_modules/firebase-tools/lib/bin/firebase.js
if [ -f "$cli" ]; then
  emu=$work/emulator; mkdir -p "$emu"; eport=$(free_port); hport=$(free_port); lport=$(free_port)
  echo "{\"emulators\":{\"auth\":{\"host\":\"127.0.0.1\",\"port\":$eport},\"hub\":{\"host\":\"127.0.0.1\",\"port\":$hport},\"logging\":{\"host\":\"127.0.0.1\",\"port\":$lport},\"ui\":{\"enabled\":false}}}" > "$emu/firebase.json"
  # In a process group of its own, so that it and anything it starts are stopped together.
  (cd "$emu" && HOME=$emu NO_UPDATE_NOTIFIER=1 CI=true exec setsid taskset -c "$server_cpus" node "$cli" emulators:start --only auth --project demo-velquor > "$emu/log" 2>&1) &
  emu_pid=$!; pids+=("$emu_pid")
  for _ in $(seq 300); do curl -sf "http://127.0.0.1:$eport/" >/dev/null && break; sleep 0.2; done
  curl -s -X POST -H 'Content-Type: application/json' "http://127.0.0.1:$eport/identitytoolkit.googleapis.com/v1/accounts:signUp?key=bench" \
    -d '{"email":"bench@example.com","password":"bench-password"}' >/dev/null
  export VELQUOR_EMAIL=bench@example.com VELQUOR_PASSWORD=bench-password
  bench "sign-in on the Firebase Auth emulator (no hashing; baseline)" "http://127.0.0.1:$eport/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=bench" signin.lua
  kill -TERM -- "-$emu_pid" 2>/dev/null || kill -TERM "$emu_pid" 2>/dev/null || true
fi
