#!/bin/bash
# Streamed whole runs through velquor-headless: the golden bot's run of seed 7, every command it sends
# (the looks it takes before pressing included), recorded once and then piped in whole, one process
# per run, timed by hyperfine. Runs per second per core = 1 / the mean.
#   bench/headless/run.sh [build/native]    (needs python3 and hyperfine; pin it with taskset -c N)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$repo/build/native}" && pwd)
bin=$build/apps/headless/velquor-headless
work=$(mktemp -d)
[ -n "${KEEP_STREAM:-}" ] && echo "stream kept in $work" || trap 'rm -rf "$work"' EXIT

# The bot's commands, taken from its pipe as it plays.
cat > "$work/tee-headless" <<WRAP
#!/bin/bash
exec "$bin" "\$@" < <(tee -a "$work/stream.jsonl")
WRAP
chmod +x "$work/tee-headless"
python3 "$repo/tests/golden/make_transcript.py" "$work/tee-headless" 7 > /dev/null
echo "$(wc -l < "$work/stream.jsonl") commands in one run"

mkdir -p "$work/data"
# hyperfine subtracts the shell's own start-up from each figure.
hyperfine --warmup 5 --min-runs 100 --prepare "rm -rf $work/data" \
  "$bin --seed 7 --offline --data-dir $work/data < $work/stream.jsonl > /dev/null"
