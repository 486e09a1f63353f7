#!/usr/bin/env bash
# velquor-cloud beside nginx serving the same bytes, both on the same pinned cores, wrk on others, every
# run bounded by DURATION, at CONNECTIONS (a list: each figure at each count):
#   the leaderboard's top 100 of DOCS entries; a profile GET with a token; a token refresh; a profile
#   PATCH with synchronous=NORMAL and FULL; a sign-in (Argon2id); a static file of velquor.wasm's size
#   (or STATIC_FILE); and the server's RSS after each static run.
#   bench/cloud/run.sh [path/to/velquor-cloud]
# Settings: SERVER_CPUS (0,1), CLIENT_CPUS (2-5), DURATION (10s), CONNECTIONS ("64"), DOCS (100000),
# STATIC_FILE (a 434,057-byte file of random bytes), PASSES (2). nginx's figure, for a GET of the same
# answer's bytes, is taken right after velquor-cloud's (the PATCH's beside the profile's bytes).
set -euo pipefail
source "$(dirname "$0")/common.sh"
docs=${DOCS:-100000}
counts=${CONNECTIONS:-64}
www=$work/www
mkdir -p "$www"
if [ -n "${STATIC_FILE:-}" ]; then cp "$STATIC_FILE" "$www/velquor.wasm"; else head -c 434057 /dev/urandom > "$www/velquor.wasm"; fi
docs_url() { echo "$base/v1/projects/demo-velquor/databases/(default)/documents$1"; }

start_cloud "$bin" "$work/data"
stop_cloud
seed "$work/data" "$docs"
passes=${PASSES:-2}
ng() {  # file, connections: nginx's figure for the same bytes, right after velquor-cloud's
  [ -n "${nport:-}" ] && load "nginx: $1, $2 connections (baseline)" "http://127.0.0.1:$nport/$1" "" "$2"
  return 0
}
for sync in normal full; do
  CLOUD_FLAGS="--web-root $www" start_cloud "$bin" "$work/data" "$sync"
  if [ "$sync" = normal ]; then
    account "$base"
    curl -s -X POST "$(docs_url :runQuery)" -d '{"structuredQuery":{"from":[{"collectionId":"leaderboard"}],"orderBy":[{"field":{"fieldPath":"score"},"direction":"DESCENDING"}],"limit":100}}' > "$www/top100.json"
    taskset -c "$client_cpus" wrk -t1 -c1 -d1s -s "$here/patch.lua" "$base" >/dev/null  # the profile, whole
    curl -s -H "Authorization: Bearer $VELQUOR_TOKEN" "$(docs_url /player_profiles/$VELQUOR_UID)" > "$www/profile.json"
    curl -s -X POST -H 'Content-Type: application/x-www-form-urlencoded' "$base/securetoken.googleapis.com/v1/token?key=bench" \
      -d "grant_type=refresh_token&refresh_token=$VELQUOR_REFRESH_TOKEN" > "$www/refresh.json"
    echo "answers: top 100 $(wc -c < "$www/top100.json") B, profile $(wc -c < "$www/profile.json") B, refresh $(wc -c < "$www/refresh.json") B"
    start_nginx "$www" || nport=
  fi
  for pass in $(seq "$passes"); do
    echo "-- pass $pass, synchronous=$sync"
    for c in $counts; do
      if [ "$sync" = normal ]; then
        load "velquor-cloud: leaderboard runQuery, top 100 of $docs, $c connections" "$(docs_url :runQuery)" runquery.lua "$c"
        ng top100.json "$c"
        load "velquor-cloud: profile GET with a token, $c connections" "$base" get.lua "$c"
        ng profile.json "$c"
        load "velquor-cloud: token refresh, $c connections" "$base/securetoken.googleapis.com/v1/token?key=bench" refresh.lua "$c"
        ng refresh.json "$c"
        load "velquor-cloud: static velquor.wasm, $c connections" "$base/velquor.wasm" "" "$c"
        echo "   RSS after: $(awk '/VmRSS/ {print $2, $3}' /proc/$server_pid/status)"
        ng velquor.wasm "$c"
      fi
      load "velquor-cloud: profile PATCH, synchronous=$sync, $c connections" "$base" patch.lua "$c"
      ng profile.json "$c"
    done
  done
  if [ "$sync" = normal ]; then
    export VELQUOR_EMAIL=bench@example.com VELQUOR_PASSWORD=bench-password
    load "velquor-cloud: sign-in (Argon2id, 2 hashing threads)" "$base/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=bench" signin.lua
  fi
  stop_cloud
done
if [ -n "${nport:-}" ]; then stop_nginx; fi
