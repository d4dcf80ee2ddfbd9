#!/usr/bin/env bash
# Times brennic-cli against its peers and two floors on the generated corpora, in one run: the
# copy floor (stream each matching file through a 1 MiB buffer into a new file beside it and
# rename it over the original: the least a safe rewrite must do) and the in-place floor (read
# each file whole, write it back whole). The machine is noisy (the same floor varies by half
# between runs), so the commands of a corpus run interleaved, round by round, each on a fresh
# copy of the corpus synced to the disk, and each ratio is the median of the per-round ratios,
# with their spread (lowest and highest). Also brennic-cli's peak memory, and whether its
# output equals sed's.
#
#   bash bench/compare.sh [WORKDIR]      (default: build/bench/corpora; needs ~2.5 GB free)
#   BRENNIC_BENCH_ROUNDS=10              rounds per corpus (default 10)
#   BRENNIC_BENCH_CORPORA="big dense"    only these corpora (small big dense gbk utf8)
#   BRENNIC_BENCH_PEERS="sd sed perl"    the peers timed beside brennic-cli (default sd)
#   BRENNIC_BENCH_MORE="backup flush"    also brennic-cli --backup (kept, and dropped after)
#                                        and --flush
#   BRENNIC_BENCH_BASELINE=PATH          also time another brennic-cli (an earlier build)
#
# gbk and utf8 are 256 MiB of Chinese text, in GBK and in UTF-8, with the three-character
# 旧公司 about once per KB, replaced by 新公司: brennic-cli in its default mode on the GBK file
# (its GBK bytes, every match checked for character boundaries), with --text on the UTF-8 one.
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-build/bench/corpora}
rounds=${BRENNIC_BENCH_ROUNDS:-10}

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
cli=$PWD/build/bench/bin/brennic-cli
floor=$PWD/build/bench/bench/io_floor
copy_floor=$PWD/build/bench/bench/copy_floor
mkdir -p "$work"
work=$(cd "$work" && pwd)

source bench/corpora.sh  # make_corpora

# What each corpus replaces, and how brennic-cli is told.
texts_for() {  # corpus
  mode=()
  case "$1" in
    gbk) find=$(printf '旧公司' | iconv -t GBK); with=$(printf '新公司' | iconv -t GBK) ;;
    utf8) find='旧公司'; with='新公司'; mode=(--text) ;;
    *) find=needle; with=thread ;;
  esac
}
tool_brennic() { "$cli" "${mode[@]}" "$1" '*.txt' "$find" "$with"; }
tool_brennic_before() { "$BRENNIC_BENCH_BASELINE" "${mode[@]}" "$1" '*.txt' "$find" "$with"; }
tool_brennic_backup() { "$cli" "${mode[@]}" --backup "$1" '*.txt' "$find" "$with"; }
# The same, and the old versions dropped afterwards (as the next run or the window's closing
# does): freeing their room is the part of a plain run's rename that --backup only postpones.
tool_brennic_backup_dropped() { tool_brennic_backup "$1"; rm -rf "$1/.brennic-undo"; }
tool_brennic_flush() { "$cli" "${mode[@]}" --flush "$1" '*.txt' "$find" "$with"; }
tool_floor() { "$floor" "$1" '*.txt'; }
tool_copy_floor() { "$copy_floor" "$1" '*.txt'; }
# The byte tools in the C locale: bytes in, bytes out, whatever the encoding.
tool_sed() { find "$1" -name '*.txt' -type f -exec env LC_ALL=C sed -i "s/$find/$with/g" {} +; }
tool_perl() { find "$1" -name '*.txt' -type f -exec env LC_ALL=C perl -0777 -pi -e "s/\Q$find\E/$with/g" {} +; }
tool_sd() { find "$1" -name '*.txt' -type f -exec sd -s "$find" "$with" {} +; }

make_corpora
base_tools=(copy_floor floor brennic)
[ -n "${BRENNIC_BENCH_BASELINE:-}" ] && base_tools+=(brennic_before)
for more in ${BRENNIC_BENCH_MORE:-}; do
  case $more in
    backup) base_tools+=(brennic_backup brennic_backup_dropped) ;;
    flush) base_tools+=(brennic_flush) ;;
  esac
done
for corpus in ${BRENNIC_BENCH_CORPORA:-small big dense gbk utf8}; do
  texts_for "$corpus"
  tools=("${base_tools[@]}")
  for peer in ${BRENNIC_BENCH_PEERS:-sd}; do
    [ "$corpus" = gbk ] && [ "$peer" = sd ] && continue  # sd takes UTF-8 texts only
    tools+=("$peer")
  done
  # One line per round: the time of each tool, in the order of tools.
  # Each round starts with the next tool, so that no tool always follows the same one (the
  # deletion of the previous copy, the writeback of the last run).
  rows=()
  for round in $(seq "$rounds"); do
    times=()
    for k in $(seq 0 $((${#tools[@]} - 1))); do
      i=$(((k + round) % ${#tools[@]}))
      restore "$corpus"
      times[i]=$(seconds "tool_${tools[i]}" "$work/$corpus.run")
    done
    rows+=("${times[*]}")
  done
  printf '%s\n' "${rows[@]}" | python3 -c "
import statistics, sys
tools = '${tools[*]}'.split()
rows = [list(map(float, line.split())) for line in sys.stdin]
def ratio(i, j):
    values = sorted(r[i] / r[j] for r in rows)
    return '%6.2fx (%4.2f-%4.2f)' % (statistics.median(values), values[0], values[-1])
print('%-8s %-22s %9s  %-22s %-22s %s' % ('$corpus', 'tool', 'median s', '/ copy floor', '/ in-place floor', '/ tool: brennic-cli'))
brennic = tools.index('brennic')
for i, tool in enumerate(tools):
    seconds = statistics.median(r[i] for r in rows)
    mine = ratio(brennic, i) if tool not in ('brennic', 'copy_floor', 'floor') else ''
    print('%-8s %-22s %9.3f  %-22s %-22s %s' % ('$corpus', tool, seconds, ratio(i, 0), ratio(i, 1), mine))
print('%-8s %d rounds; ratios are medians of per-round ratios (lowest-highest)' % ('$corpus', len(rows)))
"
  # Peak resident memory of one brennic-cli run (kilobytes, from the kernel's accounting).
  restore "$corpus"
  peak=$(/usr/bin/time -f %M "$cli" "${mode[@]}" "$work/$corpus.run" '*.txt' "$find" "$with" 2>&1 >/dev/null | tail -n 1)
  echo "$corpus: brennic-cli peak memory $((peak / 1024)) MiB"
  # The result must be right, not only fast: brennic's output equals sed's.
  restore "$corpus"; tool_brennic "$work/$corpus.run" >/dev/null
  mv "$work/$corpus.run" "$work/$corpus.brennic"
  restore "$corpus"; tool_sed "$work/$corpus.run"
  diff -r -q "$work/$corpus.brennic" "$work/$corpus.run" >/dev/null && echo "$corpus: brennic-cli output equals sed's" || echo "$corpus: OUTPUTS DIFFER"
  rm -rf "$work/$corpus.brennic" "$work/$corpus.run"
done
