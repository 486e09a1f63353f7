#!/usr/bin/env bash
# What wrk's latency figures are: it adds, for each answer slower than twice the mean time between
# answers on a connection, samples for the requests that connection would have sent meanwhile at that
# rate. So a rare stall shows in its percentiles many times over, and its p99 is not the p99 of the
# requests it made. Here one connection to a server (stall_server.py) that holds EVERY-th (500) answer for
# STALL_MS (200): 0.2 % of the answers are slow, yet wrk's p99 is near the stall. Compare the server's own
# per-request figures (VELQUOR_CLOUD_PHASES=1, see flush_tail.sh) with wrk's in that light.
#   bench/cloud/wrk_stalls.sh      Settings: DURATION (4s), EVERY, STALL_MS.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command -v wrk >/dev/null || { echo "wrk is not installed (apt-get install wrk)"; exit 1; }
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')
python3 "$here/stall_server.py" "$port" 3 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 50); do python3 -c "import socket; socket.create_connection(('127.0.0.1', $port)).close()" 2>/dev/null && break; sleep 0.1; done
wrk -t1 -c1 -d"${DURATION:-4s}" --latency "http://127.0.0.1:$port/" | grep -E "Latency|50%|90%|99%|requests in"
wait $server
