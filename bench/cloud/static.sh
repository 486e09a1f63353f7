#!/usr/bin/env bash
# A static file (velquor.wasm's size, or STATIC_FILE) from velquor-cloud and from nginx, the same bytes on
# the same pinned cores, at each connection count, with each server's resident memory after the run.
#   bench/cloud/static.sh [path/to/velquor-cloud]
# Settings: CONNECTIONS ("1 16 64 256"), SERVER_CPUS (0,1), CLIENT_CPUS (2-5), DURATION (10s), STATIC_FILE.
set -euo pipefail
source "$(dirname "$0")/common.sh"
www=$work/www
mkdir -p "$www"
if [ -n "${STATIC_FILE:-}" ]; then cp "$STATIC_FILE" "$www/velquor.wasm"; else head -c 434057 /dev/urandom > "$www/velquor.wasm"; fi
counts=${CONNECTIONS:-1 16 64 256}
CLOUD_FLAGS="--web-root $www" start_cloud "$bin" "$work/data"
echo "velquor-cloud RSS at start: $(awk '/VmRSS/ {print $2, $3}' /proc/$server_pid/status)"
for c in $counts; do
  load "velquor-cloud: velquor.wasm, $c connections" "$base/velquor.wasm" "" "$c"
  echo "   RSS after: $(awk '/VmRSS/ {print $2, $3}' /proc/$server_pid/status)"
done
stop_cloud
start_nginx "$www"
for c in $counts; do
  load "nginx: velquor.wasm, $c connections (baseline)" "http://127.0.0.1:$nport/velquor.wasm" "" "$c"
  echo "   RSS of the workers after: $(for p in $(pgrep -P "$nginx_pid"); do awk '/VmRSS/ {print $2}' /proc/$p/status; done | paste -sd+ | bc) kB"
done
stop_nginx
