#!/usr/bin/env bash
# Times brennic-cli against sed -i, perl -0777 -pi, sd -s and two floors on three generated
# corpora, in one run: the copy floor (stream each matching file through a 1 MiB buffer into a
# new file beside it and rename it over the original: the least a safe rewrite must do) and
# the in-place floor (read each file whole, write it back whole). Each tool starts from a
# fresh copy of the corpus, synced to the disk before the clock starts. Prints each time, its
# ratio to the copy floor and to the in-place floor, and brennic-cli's peak memory.
#
#   bash bench/compare.sh [WORKDIR]      (default: build/bench/corpora; needs ~2.5 GB free)
#   BRENNIC_BENCH_REPEAT=3               best of N runs per tool (default 3)
#   BRENNIC_BENCH_FLUSH=1                also time brennic-cli --flush
#   BRENNIC_BENCH_CORPORA="big dense"    only these corpora (small big dense gbk utf8)
#   BRENNIC_BENCH_BASELINE=PATH          also time another brennic-cli (an earlier build)
# brennic_backup is brennic-cli --backup: the old versions kept for undo, as the window does.
#
# gbk and utf8 are 256 MiB of Chinese text, in GBK and in UTF-8, with the three-character
# 旧公司 about once per KB, replaced by 新公司: brennic-cli in its default mode on the GBK file
# (its GBK bytes, every match checked for character boundaries), with --text on the UTF-8 one
# (read twice: once to tell UTF-8 from GBK, once to rewrite).
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-build/bench/corpora}
repeat=${BRENNIC_BENCH_REPEAT:-3}

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
cli=$PWD/build/bench/bin/brennic-cli
floor=$PWD/build/bench/bench/io_floor
copy_floor=$PWD/build/bench/bench/copy_floor
mkdir -p "$work"
work=$(cd "$work" && pwd)

source bench/corpora.sh  # make_corpora

restore() {  # corpus
  rm -rf "$work/$1.run"
  cp -a "$work/$1.pristine" "$work/$1.run"
  sync
}

best_time() {  # corpus command...
  local corpus=$1; shift
  local best=""
  for _ in $(seq "$repeat"); do
    restore "$corpus"
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    best=$(python3 -c "import sys; t=$end-$start; b='$best'; print(t if not b or t<float(b) else b)")
  done
  echo "$best"
}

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
tool_brennic_before() { "$BRENNIC_BENCH_BASELINE" "$1" '*.txt' "$find" "$with"; }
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
base_tools=(copy_floor floor brennic brennic_backup brennic_backup_dropped)
[ -n "${BRENNIC_BENCH_BASELINE:-}" ] && base_tools+=(brennic_before)
printf '%-8s %-14s %10s %8s %8s\n' corpus tool seconds /copy /inplace
for corpus in ${BRENNIC_BENCH_CORPORA:-small big dense gbk utf8}; do
  texts_for "$corpus"
  tools=("${base_tools[@]}")
  case "$corpus" in
    gbk) tools+=(sed perl) ;;  # sd takes UTF-8 texts only
    *) tools+=(sed perl sd) ;;
  esac
  [ "${BRENNIC_BENCH_FLUSH:-0}" = 1 ] && tools+=(brennic_flush)
  copy_time=""
  inplace_time=""
  for tool in "${tools[@]}"; do
    t=$(best_time "$corpus" "tool_$tool" "$work/$corpus.run")
    [ -z "$copy_time" ] && copy_time=$t
    [ "$tool" = floor ] && inplace_time=$t
    printf '%-8s %-14s %10.3f %7.2fx %7.2fx\n' "$corpus" "$tool" "$t" \
      "$(python3 -c "print($t/$copy_time)")" "$(python3 -c "print($t/${inplace_time:-$t})")"
  done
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
