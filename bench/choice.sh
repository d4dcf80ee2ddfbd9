#!/usr/bin/env bash
# Files chosen by date and by .gitignore against the same files chosen by name rules, on the
# 20,000 small files: half of each folder's files (f00-f24) last written in 2020, and a
# .gitignore at the top that names that half. Three commands run interleaved, round by round,
# each on a fresh copy synced to the disk; each ratio is the median of the per-round ratios.
#
#   bash bench/choice.sh [WORKDIR]     (default: build/bench/corpora)
#   BRENNIC_BENCH_ROUNDS=6             rounds (default 6)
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

half='f0*;f1*;f20*;f21*;f22*;f23*;f24*'
if [ ! -d "$work/dated.pristine" ]; then
  cp -a "$work/small.pristine" "$work/dated.pristine"
  find "$work/dated.pristine" \( -name 'f0*' -o -name 'f1*' -o -name 'f2[0-4]*' \) \
    -exec touch -d '2020-01-01' {} +
  tr ';' '\n' <<<"$half" >"$work/dated.pristine/.gitignore"
fi
names="*.txt;!${half//;/;!}"

run() {  # which: prints the wall time of one run on a fresh copy
  restore dated
  case $1 in
    names) seconds "$cli" "$work/dated.run" "$names" needle NEEDLE ;;
    newer) seconds "$cli" --newer 2025-01-01 "$work/dated.run" '*.txt' needle NEEDLE ;;
    gitignore) seconds "$cli" --gitignore "$work/dated.run" '*.txt' needle NEEDLE ;;
  esac
}
rows=()
for round in $(seq "$rounds"); do
  # The order turns from round to round.
  case $((round % 3)) in
    1) n=$(run names); d=$(run newer); g=$(run gitignore) ;;
    2) d=$(run newer); g=$(run gitignore); n=$(run names) ;;
    0) g=$(run gitignore); n=$(run names); d=$(run newer) ;;
  esac
  rows+=("$n $d $g")
done
printf '%s\n' "${rows[@]}" | python3 -c "
import statistics, sys
rows = [list(map(float, line.split())) for line in sys.stdin]
med = statistics.median
print('medians (s): name rules %.3f  --newer %.3f  --gitignore %.3f' % tuple(med([r[i] for r in rows]) for i in range(3)))
print('--newer / name rules      %.3fx (goal <= 1.05)' % med([r[1] / r[0] for r in rows]))
print('--gitignore / name rules  %.3fx (goal <= 1.05)' % med([r[2] / r[0] for r in rows]))
print('rounds %d; per round (newer, gitignore): %s' % (len(rows), ' '.join('%.2f,%.2f' % (r[1] / r[0], r[2] / r[0]) for r in rows)))
"
# All three treat the same files: their outputs are equal.
for which in names newer gitignore; do
  restore dated
  case $which in
    names) "$cli" "$work/dated.run" "$names" needle NEEDLE >/dev/null ;;
    newer) "$cli" --newer 2025-01-01 "$work/dated.run" '*.txt' needle NEEDLE >/dev/null ;;
    gitignore) "$cli" --gitignore "$work/dated.run" '*.txt' needle NEEDLE >/dev/null ;;
  esac
  rm -rf "$work/dated.$which"
  mv "$work/dated.run" "$work/dated.$which"
done
if diff -rq "$work/dated.names" "$work/dated.newer" >/dev/null &&
   diff -rq "$work/dated.names" "$work/dated.gitignore" >/dev/null; then
  echo "outputs: identical"
else
  echo "outputs differ" >&2
  exit 1
fi
rm -rf "$work/dated.names" "$work/dated.newer" "$work/dated.gitignore"
