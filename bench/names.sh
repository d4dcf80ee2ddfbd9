#!/usr/bin/env bash
# Times --names on the 20,000 small files, where no name holds the find text, against the same
# run without it: the names of every file and folder are matched, and none is renamed. The two
# commands run interleaved, round by round, each on a fresh copy synced to the disk; the ratio
# is the median of the per-round ratios.
#
#   bash bench/names.sh [WORKDIR]     (default: build/bench/corpora)
#   BRENNIC_BENCH_ROUNDS=6            rounds (default 6)
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-build/bench/corpora}
rounds=${BRENNIC_BENCH_ROUNDS:-6}

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
cli=$PWD/build/bench/bin/brennic-cli
mkdir -p "$work"
work=$(cd "$work" && pwd)
source bench/corpora.sh
make_corpora

rows=()
for round in $(seq "$rounds"); do
  # The order of the two alternates from round to round.
  if [ $((round % 2)) = 1 ]; then
    restore small; plain=$(seconds "$cli" "$work/small.run" '*.txt' needle NEEDLE)
    restore small; names=$(seconds "$cli" --names "$work/small.run" '*.txt' needle NEEDLE)
  else
    restore small; names=$(seconds "$cli" --names "$work/small.run" '*.txt' needle NEEDLE)
    restore small; plain=$(seconds "$cli" "$work/small.run" '*.txt' needle NEEDLE)
  fi
  rows+=("$plain $names")
done
printf '%s\n' "${rows[@]}" | python3 -c "
import statistics, sys
rows = [list(map(float, line.split())) for line in sys.stdin]
med = statistics.median
print('medians (s): without --names %.3f  with --names %.3f' % (med([r[0] for r in rows]), med([r[1] for r in rows])))
print('--names / without  %.3fx (goal <= 1.05)' % med([r[1] / r[0] for r in rows]))
print('rounds %d; per round: %s' % (len(rows), ' '.join('%.3f' % (r[1] / r[0]) for r in rows)))
"
# No name holds the text: both runs leave the same tree.
restore small; "$cli" "$work/small.run" '*.txt' needle NEEDLE >/dev/null
mv "$work/small.run" "$work/small.one"
restore small; "$cli" --names "$work/small.run" '*.txt' needle NEEDLE >/dev/null
if diff -rq "$work/small.one" "$work/small.run" >/dev/null; then
  echo "outputs: identical"
else
  echo "outputs differ" >&2
  exit 1
fi
rm -rf "$work/small.one" "$work/small.run"
