#!/usr/bin/env bash
# Times a preview (the dry run that fills the results window, with its changed lines) against
# brennic-cli -n on the 20,000 small files and on the dense 64 MiB corpus, interleaved round
# by round; reports the median of the per-round ratios and each one's peak memory.
#
#   bash bench/preview.sh [WORKDIR]     (default: build/bench/corpora)
#   BRENNIC_BENCH_ROUNDS=5              rounds (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-build/bench/corpora}
rounds=${BRENNIC_BENCH_ROUNDS:-5}

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
cli=$PWD/build/bench/bin/brennic-cli
preview=$PWD/build/bench/bench/preview_bench
mkdir -p "$work"
work=$(cd "$work" && pwd)
source bench/corpora.sh
make_corpora

peak() {  # command...: prints the peak resident memory in MiB
  /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1 | python3 -c "import sys; print('%.0f' % (int(sys.stdin.read()) / 1024))"
}

for corpus in small dense; do
  folder=$work/$corpus.pristine
  rows=()
  for round in $(seq "$rounds"); do
    if [ $((round % 2)) = 1 ]; then
      dry=$(seconds "$cli" -n "$folder" '*.txt' needle NEEDLE)
      shown=$(seconds "$preview" "$folder" '*.txt' needle NEEDLE)
    else
      shown=$(seconds "$preview" "$folder" '*.txt' needle NEEDLE)
      dry=$(seconds "$cli" -n "$folder" '*.txt' needle NEEDLE)
    fi
    rows+=("$dry $shown")
  done
  echo "== $corpus: $("$preview" "$folder" '*.txt' needle NEEDLE)"
  printf '%s\n' "${rows[@]}" | python3 -c "
import statistics, sys
rows = [list(map(float, line.split())) for line in sys.stdin]
med = statistics.median
print('medians (s): brennic-cli -n %.3f  preview %.3f' % (med([r[0] for r in rows]), med([r[1] for r in rows])))
print('preview / -n  %.2fx (goal <= 1.5); per round: %s' % (med([r[1] / r[0] for r in rows]), ' '.join('%.2f' % (r[1] / r[0]) for r in rows)))
"
  echo "peak memory: brennic-cli -n $(peak "$cli" -n "$folder" '*.txt' needle NEEDLE) MiB, preview $(peak "$preview" "$folder" '*.txt' needle NEEDLE) MiB (goal < 150)"
done
