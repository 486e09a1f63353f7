#!/usr/bin/env bash
# User-space instructions per request under callgrind: a figure that does not move with the machine's
# load, for comparing builds (the kernel's share, the network's above all, is not counted).
#   bench/cloud/instructions.sh [path/to/velquor-cloud]
# Settings: KIND (refresh, patch or commit: a token refresh, the whole profile PATCH of patch.lua, or the same
# write as a commit, as Firebase's SDKs write it), REQUESTS (2000) on one keep-alive connection after 300 to
# warm up; KEEP=dir keeps the callgrind file there (callgrind_annotate --inclusive=yes FILE shows where they
# go). Needs valgrind.
set -euo pipefail
source "$(dirname "$0")/common.sh"
command -v valgrind >/dev/null || { echo "valgrind is not installed"; exit 1; }
kind=${KIND:-refresh}
n=${REQUESTS:-2000}
port=$(free_port)
valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out.%p" "$bin" --port "$port" --data-dir "$work/data" \
  --sync normal --threads 2 --hash-threads 2 --access-log off --address-attempts 10000000 --account-failures 10000000 \
  > "$work/server.log" 2>&1 &
server_pid=$!
pids+=("$server_pid")
base="http://127.0.0.1:$port"
for _ in $(seq 600); do curl -sf "$base/health" >/dev/null && break; sleep 0.2; done
account "$base"
drive() {  # count
  python3 - "$port" "$kind" "$1" <<'PY'
import http.client, os, sys
port, kind, n = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
c = http.client.HTTPConnection("127.0.0.1", port)
uid, token, refresh = os.environ["VELQUOR_UID"], os.environ["VELQUOR_TOKEN"], os.environ["VELQUOR_REFRESH_TOKEN"]
flags = ["won_small_ball", "won_big_ball", "won_all_ball", "won_tweakers_cup", "won_bossup_cup", "won_caviar_cup",
         "has_new_message", "start_first_run", "hundred_runs_done", "watched_ad", "reset_fourtwenty_times", "score_saved",
         "loan_success", "loan_fail", "only_basic_messages", "viewed_credits", "viewed_velqipedia", "sold_for_loss",
         "traveled_all_cities", "everything_unlocked", "maxed_inventory", "debtless_day_two", "hundred_mil_reached",
         "bs_pro_failed", "bs_basic_succeeded", "fb_unlocked", "fb_fifty_owned", "fb_hundred_owned", "ld_sixtynine_owned",
         "betless_run_completed", "won_all_lottos", "won_all_horse_races", "vq_horse_failed"]
rest = ",".join(['"new_message":{"stringValue":""}'] + ['"%s":{"booleanValue":false}' % f for f in flags])
for i in range(n):
    if kind == "refresh":
        c.request("POST", "/securetoken.googleapis.com/v1/token?key=bench", body="grant_type=refresh_token&refresh_token=" + refresh,
                  headers={"Content-Type": "application/x-www-form-urlencoded"})
    else:
        fields = ('{"version":{"stringValue":"1.0.0"},"player_name":{"stringValue":"Bench"},'
                  '"player_title":{"stringValue":"Affiliate"},"icon_index":{"integerValue":"0"},'
                  '"highest_score":{"integerValue":"%d"},"times_reset":{"integerValue":"0"},'
                  '"runs_completed":{"integerValue":"%d"},"cities_traveled":{"arrayValue":{}},%s}') % (i, i, rest)
        documents = "/v1/projects/demo-velquor/databases/(default)/documents"
        headers = {"Content-Type": "application/json", "Authorization": "Bearer " + token}
        if kind == "commit":  # the same write as Firebase's SDKs send it
            body = ('{"writes":[{"update":{"name":"projects/demo-velquor/databases/(default)/documents/player_profiles/%s",'
                    '"fields":%s}}]}') % (uid, fields)
            c.request("POST", documents + ":commit", body=body, headers=headers)
        else:
            c.request("PATCH", documents + "/player_profiles/" + uid, body='{"fields":%s}' % fields, headers=headers)
    r = c.getresponse(); r.read()
    if r.status != 200: sys.exit("answer %d: %s" % (r.status, r.read()))
PY
}
drive 300
callgrind_control -z "$server_pid" >/dev/null 2>&1
drive "$n"
callgrind_control -d "$server_pid" >/dev/null 2>&1
total=$(awk '/^summary:|^totals:/ {print $2; exit}' "$work"/callgrind.out.*.1)
echo "$kind: $((total / n)) instructions per request (user space, $n requests, $(basename "$bin"))"
if [ -n "${KEEP:-}" ]; then cp "$work"/callgrind.out.*.1 "$KEEP"/; fi
kill -TERM "$server_pid"; wait "$server_pid" || true
