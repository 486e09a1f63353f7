# Shared by the velquor-cloud benchmarks: settings, the server's start and stop, the seeded leaderboard,
# a bench account, nginx beside it. Sourced, not run. Only the processes started here are stopped, by pid.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
bin=${1:-$repo/build/native/apps/cloud/velquor-cloud}
server_cpus=${SERVER_CPUS:-0,1}
client_cpus=${CLIENT_CPUS:-2-5}
duration=${DURATION:-10s}
connections=${CONNECTIONS:-64}
command -v wrk >/dev/null || { echo "wrk is not installed (apt-get install wrk)"; exit 1; }
work=$(mktemp -d /tmp/velquor-bench-XXXXXX)
chmod 755 "$work"  # nginx's workers read its files as another user
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'; }
report() { grep -E "Requests/sec|Latency  |50%|99%|Non-2xx|Socket errors" | sed 's/^/   /'; }

start_cloud() {  # binary, data dir, [sync mode] → sets port, base and server_pid
  port=$(free_port)
  taskset -c "$server_cpus" "$1" --port "$port" --data-dir "$2" --sync "${3:-normal}" --threads 2 --hash-threads 2 \
    --access-log off --address-attempts 10000000 --account-failures 10000000 ${CLOUD_FLAGS:-} > "$work/server-$port.log" 2>&1 &
  server_pid=$!
  pids+=("$server_pid")
  base="http://127.0.0.1:$port"
  for _ in $(seq 600); do curl -sf "$base/health" >/dev/null && return; sleep 0.1; done
  echo "velquor-cloud did not start"; cat "$work/server-$port.log"; exit 1
}
stop_cloud() { kill -TERM "$server_pid"; wait "$server_pid" || true; }

seed() {  # data dir, entries: leaderboard entries written straight into the file the server made
  python3 - "$1/velquor.sqlite3" "$2" <<'PY'
import json, random, sqlite3, sys, time
db = sqlite3.connect(sys.argv[1]); n = int(sys.argv[2]); now = int(time.time() * 1e6); random.seed(1)
def rows():
    for i in range(n):
        score = random.randrange(0, 10**9)
        fields = {"player_name": {"stringValue": "Player %d" % i}, "player_title": {"stringValue": "Affiliate"},
                  "icon_index": {"integerValue": str(i % 12)}, "score": {"integerValue": str(score)}}
        yield "bench%07d" % i, json.dumps(fields, separators=(",", ":")), score
db.execute("CREATE TEMP TABLE seed (doc_id TEXT, fields TEXT, score INTEGER)")
db.executemany("INSERT INTO seed VALUES (?,?,?)", rows())
db.execute("INSERT INTO documents SELECT 'leaderboard', doc_id, fields, %d, %d FROM seed" % (now, now))
db.execute("INSERT INTO document_order SELECT 'leaderboard', 'score', doc_id, 2, score, NULL FROM seed")
db.commit()
PY
}

account() {  # base url, [email] → exports VELQUOR_TOKEN, VELQUOR_UID, VELQUOR_REFRESH_TOKEN
  local a
  a=$(curl -s -X POST -H 'Content-Type: application/json' "$1/identitytoolkit.googleapis.com/v1/accounts:signUp?key=bench" \
    -d "{\"email\":\"${2:-bench@example.com}\",\"password\":\"bench-password\",\"returnSecureToken\":true}")
  export VELQUOR_TOKEN=$(echo "$a" | python3 -c 'import json,sys; print(json.load(sys.stdin)["idToken"])')
  export VELQUOR_UID=$(echo "$a" | python3 -c 'import json,sys; print(json.load(sys.stdin)["localId"])')
  export VELQUOR_REFRESH_TOKEN=$(echo "$a" | python3 -c 'import json,sys; print(json.load(sys.stdin)["refreshToken"])')
}

start_nginx() {  # web root → sets nport; nginx on the server's cores, as many workers as request threads
  command -v nginx >/dev/null || { echo "nginx is not installed (apt-get install nginx-light)"; return 1; }
  nport=$(free_port)
  mkdir -p "$work/nginx"
  cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 2; daemon off; pid $work/nginx/nginx.pid; error_log $work/nginx/error.log;
events { worker_connections 4096; }
http { access_log off; sendfile on; types { application/wasm wasm; application/json json; }
       server { listen 127.0.0.1:$nport reuseport; root $1; } }
CONF
  taskset -c "$server_cpus" nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
  nginx_pid=$!; pids+=("$nginx_pid")
  for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$nport/" && return; sleep 0.1; done
}
stop_nginx() { kill "$nginx_pid"; wait "$nginx_pid" 2>/dev/null || true; }

load() {  # title, url, [lua script], [connections], [wrk threads]
  local c=${4:-$connections} t=${5:-2}
  [ "$c" -lt "$t" ] && t=$c  # wrk needs a connection per thread
  echo "== $1"
  taskset -c "$client_cpus" wrk -t"$t" -c"$c" -d"$duration" --latency ${3:+-s "$here/$3"} "$2" | report
}
