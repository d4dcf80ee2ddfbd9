#!/usr/bin/env bash
# Files side by side, and a large file's own work overlapped: brennic-cli with its default
# (one file at a time per logical processor) against -j 1 and against the copy floor, in
# interleaved rounds, each command on a fresh copy synced to the disk; each ratio is the median
# of the per-round ratios. Then, from the processor time one file at a time costs and the copy
# floor, how the time would fall on 8 and 16 cores, and where the disk becomes the limit.
#
#   bash bench/parallel.sh [WORKDIR]   (default: build/bench/corpora)
#   BRENNIC_BENCH_ROUNDS=3             rounds (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-build/bench/corpora}
rounds=${BRENNIC_BENCH_ROUNDS:-3}

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
cli=$PWD/build/bench/bin/brennic-cli
floor=$PWD/build/bench/bench/copy_floor
preview=$PWD/build/bench/bench/preview_bench
mkdir -p "$work"
work=$(cd "$work" && pwd)
source bench/corpora.sh
make_corpora

# 2,000 files of 256 KiB, cut at line ends from the words corpus (needle about once per KB)
# and from the GBK corpus (旧公司 about once per KB), in 20 folders.
python3 - "$work" <<'PY'
import os, sys
work = sys.argv[1]
for name, source in (("mid", "words"), ("midgbk", "gbk")):
    folder = os.path.join(work, name + ".pristine")
    if os.path.isdir(folder):
        continue
    data = open(os.path.join(work, source + ".pristine", "data.txt"), "rb").read()
    span = len(data) - (1 << 20)
    for i in range(2000):
        start = data.index(b"\n", (i * (256 << 10)) % span) + 1
        end = data.index(b"\n", start + (256 << 10)) + 1
        sub = os.path.join(folder, "d%02d" % (i // 100))
        os.makedirs(sub, exist_ok=True)
        with open(os.path.join(sub, "f%04d.txt" % i), "wb") as out:
            out.write(data[start:end])
PY

cpu() {  # command...: prints the processor time (user + system) of one run
  /usr/bin/time -f '%U %S' "$@" 2>&1 >/dev/null | tail -n 1 | awk '{ print $1 + $2 }'
}

ratios() {  # label goal: reads rows "a b" and prints the median of b/a
  python3 -c "
import statistics, sys
rows = [list(map(float, line.split())) for line in sys.stdin]
med = statistics.median
r = [row[1] / row[0] for row in rows]
print('%-34s %.3f s vs %.3f s: %.3fx (goal %s); per round %s' % (sys.argv[1],
      med([row[1] for row in rows]), med([row[0] for row in rows]), med(r), sys.argv[2],
      ' '.join('%.3f' % x for x in r)))
" "$1" "$2"
}

# The default (every core) against a base: "one" (the same command with -j 1, one file at a
# time) or "floor" (the copy floor of the same files).
compare() {  # label corpus goal base arguments...
  local label=$1 corpus=$2 goal=$3 base=$4
  shift 4
  base_run() {
    if [ "$base" = floor ]; then "$floor" "$work/$corpus.run" '*.txt'; else "$cli" -j 1 "$@"; fi
  }
  local rows=()
  for round in $(seq "$rounds"); do
    local theirs ours
    if [ $((round % 2)) = 1 ]; then
      restore "$corpus"; theirs=$(seconds base_run "$@")
      restore "$corpus"; ours=$(seconds "$cli" "$@")
    else
      restore "$corpus"; ours=$(seconds "$cli" "$@")
      restore "$corpus"; theirs=$(seconds base_run "$@")
    fi
    rows+=("$theirs $ours")
  done
  local name="-j 1"
  [ "$base" = floor ] && name="copy floor"
  printf '%s\n' "${rows[@]}" | ratios "$label: default / $name" "$goal"
}

echo "== $(nproc) logical processors"
compare "2,000 x 256 KiB, (\\w+) needle" mid "<= 0.6" one -e "$work/mid.run" '*.txt' '(\w+) needle' '$1 pin'
compare "2,000 x 256 KiB, -i needle" mid "<= 0.6" one -i "$work/mid.run" '*.txt' needle pin
compare "2,000 x 256 KiB GBK, 旧(公司)" midgbk "<= 0.6" one --text -e "$work/midgbk.run" '*.txt' '旧(公司)' '新$1'
compare "20,000 small files, needle" small "<= 1.0" one "$work/small.run" '*.txt' needle pin
compare "dense 64 MiB, needle" dense "<= 1.3" floor "$work/dense.run" '*.txt' needle pin
compare "512 MiB, (\\w+) needle" words "<= 1.1" floor -e "$work/words.run" '*.txt' '(\w+) needle' '$1 pin'

# The preview of the 20,000 files against brennic-cli -n (both with every core).
rows=()
for round in $(seq "$rounds"); do
  dry=$(seconds "$cli" -n "$work/small.pristine" '*.txt' needle NEEDLE)
  shown=$(seconds "$preview" "$work/small.pristine" '*.txt' needle NEEDLE)
  rows+=("$dry $shown")
done
printf '%s\n' "${rows[@]}" | ratios "preview of 20,000 files: / -n" "<= 1.5"

# Estimates for more cores, from what was measured here: T1 the time of -j 1, T2 that of the
# default on these two cores, and C the processor time of -j 1. What did not halve from one
# worker to two is taken as the part no worker shares (the walk's own thread, the writes put in
# place in walk order, the disk): S = 2 T2 - T1, and T(N) = S + (T1 - S) / N. The disk becomes
# the limit where T(N) stops falling: when (T1 - S) / N is small beside S.
echo "== estimates for 8 and 16 cores (seconds, medians of $rounds rounds)"
estimate() {  # label corpus arguments...
  local label=$1 corpus=$2
  shift 2
  local rows=()
  for round in $(seq "$rounds"); do
    restore "$corpus"; local one; one=$(seconds "$cli" -j 1 "$@")
    restore "$corpus"; local two; two=$(seconds "$cli" "$@")
    restore "$corpus"; local c; c=$(cpu "$cli" -j 1 "$@")
    rows+=("$one $two $c")
  done
  printf '%s\n' "${rows[@]}" | python3 -c "
import statistics, sys
rows = [list(map(float, line.split())) for line in sys.stdin]
t1, t2, c = (statistics.median(r[i] for r in rows) for i in range(3))
s = min(max(2 * t2 - t1, 0.0), t1)
p = t1 - s
est = ' '.join('%d cores %.2f' % (n, s + p / n) for n in (8, 16))
print('%-34s -j 1 %.2f (processor %.2f), 2 cores %.2f: not shared %.2f; %s; within 25%% of the unshared part from %d cores'
      % (sys.argv[1], t1, c, t2, s, est, max(2, round(p / max(s, 1e-9) * 4))))
" "$label"
}
estimate "2,000 x 256 KiB, (\\w+) needle" mid -e "$work/mid.run" '*.txt' '(\w+) needle' '$1 pin'
estimate "2,000 x 256 KiB GBK, 旧(公司)" midgbk --text -e "$work/midgbk.run" '*.txt' '旧(公司)' '新$1'
estimate "20,000 small files, needle" small "$work/small.run" '*.txt' needle pin
rm -rf "$work"/*.run
