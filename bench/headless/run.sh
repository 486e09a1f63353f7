#!/bin/bash
# Streamed whole runs through velquor-headless: the golden bot's run of seed 7, every command it sends
# (the looks it takes before pressing included), recorded once and then piped in whole.
#   bench/headless/run.sh [build/native]    (needs python3 and hyperfine; pin it with taskset -c N)
# Prints, per core:
#   - hyperfine: one process per run, the stream piped in, and the same process given only "quit"
#     (start-up and the first screen); their difference is the run itself;
#   - BM_StreamedRun: the same stream through Driver::handle_input in one process, 64 KiB a read, the game
#     built outside the timing; its CPU time per run is the figure (runs/s = 1000 / ms);
#   - BM_LineByLineRun: the lines one at a time, as a bot that waits for every answer sends them.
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
echo '{"cmd":"quit"}' > "$work/quit.jsonl"

mkdir -p "$work/data"
# hyperfine subtracts the shell's own start-up from each figure.
hyperfine --warmup 5 --min-runs 100 --prepare "rm -rf $work/data" --export-json "$work/times.json" \
  "$bin --seed 7 --offline --data-dir $work/data < $work/stream.jsonl > /dev/null" \
  "$bin --seed 7 --offline --data-dir $work/data < $work/quit.jsonl > /dev/null"
python3 - "$work/times.json" <<'PY'
import json, sys
run, start = (r for r in json.load(open(sys.argv[1]))["results"])
cpu = lambda r: r["user"] + r["system"]
print(f"process: {run['mean']*1e3:.1f} ms a run ({1/run['mean']:.0f} runs/s), start-up alone {start['mean']*1e3:.1f} ms")
print(f"the run without the start-up: {(run['mean']-start['mean'])*1e3:.2f} ms wall, "
      f"{(cpu(run)-cpu(start))*1e3:.2f} ms CPU -> {1/(cpu(run)-cpu(start)):.0f} runs/s per core")
PY
VELQUOR_STREAM=$work/stream.jsonl "$build/bench/game/game_bench" --benchmark_filter='BM_StreamedRun|BM_LineByLineRun' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true
