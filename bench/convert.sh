#!/usr/bin/env bash
# Times a conversion of 256 MiB of Chinese text from GBK (or Big5) to UTF-8: brennic-cli --to-encoding
# against iconv writing a new file and renaming it over the old one (what a careful script
# does), and the copy floor (the same bytes streamed into a new file and renamed). The
# commands run interleaved, round by round, each on a fresh copy synced to the disk; each
# ratio is the median of the per-round ratios. Checks that brennic-cli's result equals iconv's.
#
#   bash bench/convert.sh [WORKDIR]   (default: build/bench/corpora)
#   BRENNIC_BENCH_ROUNDS=6            rounds (default 6)
#   BRENNIC_BENCH_ENCODING=big5       the Big5 corpus (traditional text) instead of GBK
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-build/bench/corpora}
rounds=${BRENNIC_BENCH_ROUNDS:-6}

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
cli=$PWD/build/bench/bin/brennic-cli
floor=$PWD/build/bench/bench/copy_floor
mkdir -p "$work"
work=$(cd "$work" && pwd)
source bench/corpora.sh
make_corpora

corpus=${BRENNIC_BENCH_ENCODING:-gbk}
case $corpus in gbk) from=GBK ;; big5) from=BIG5 ;; *) echo "no corpus $corpus" >&2; exit 2 ;; esac
file=$work/$corpus.run/data.txt
iconv_run() { iconv -f "$from" -t UTF-8 "$file" >"$file.new" && mv "$file.new" "$file"; }
rows=()
for round in $(seq "$rounds"); do
  declare -A t=()
  # Each round begins with the next command.
  for k in $(seq 0 2); do
    case $(((round + k) % 3)) in
      0) restore "$corpus"; t[brennic]=$(seconds "$cli" --to-encoding utf-8 "$work/$corpus.run" '*.txt') ;;
      1) restore "$corpus"; t[iconv]=$(seconds iconv_run) ;;
      2) restore "$corpus"; t[floor]=$(seconds "$floor" "$work/$corpus.run" '*.txt') ;;
    esac
  done
  rows+=("${t[brennic]} ${t[iconv]} ${t[floor]}")
done
printf '%s\n' "${rows[@]}" | python3 -c "
import statistics, sys
rows = [list(map(float, line.split())) for line in sys.stdin]
med = statistics.median
print('medians (s): brennic-cli %.3f  iconv + rename %.3f  copy floor %.3f' % tuple(med([r[i] for r in rows]) for i in range(3)))
print('brennic-cli / iconv  %.3fx' % med([r[0] / r[1] for r in rows]))
print('brennic-cli / floor  %.3fx' % med([r[0] / r[2] for r in rows]))
print('rounds %d; brennic/iconv per round: %s' % (len(rows), ' '.join('%.3f' % (r[0] / r[1]) for r in rows)))
"
restore "$corpus"; iconv_run; mv "$file" "$work/iconv.txt"
restore "$corpus"; "$cli" --to-encoding utf-8 "$work/$corpus.run" '*.txt' >/dev/null
if cmp -s "$work/iconv.txt" "$file"; then echo "output: identical to iconv's"; else
  echo "output differs from iconv's" >&2; exit 1; fi
rm -rf "$work/iconv.txt" "$work/$corpus.run"
