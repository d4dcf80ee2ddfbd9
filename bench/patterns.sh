#!/usr/bin/env bash
# Times brennic-cli's pattern options against sd (Rust regex), perl and the copy floor, on the
# corpora of compare.sh. The commands of a case run interleaved, round by round, each on a
# fresh copy synced to the disk, and each ratio is the median of its per-round ratios (the
# machine is noisy: the copy floor of one corpus varies by half between runs).
#
#   bash bench/patterns.sh [WORKDIR]     (default: build/bench/corpora)
#   BRENNIC_BENCH_ROUNDS=5               rounds per case (default 5)
#   BRENNIC_BENCH_CASES="needle-e ..."   only these cases
#   BRENNIC_BENCH_BEFORE=path/brennic-cli another build timed in the same rounds (/before)
#   BRENNIC_BENCH_NO_PERL=1              leave perl out (it takes longest)
#
# biggbk is the 512 MiB ASCII corpus with one GBK word (旧公司) in its first line: for the
# pattern options it is a GBK file. Its needles follow a letter, so (\w+) needle has no match
# there; word-words is the same pattern on the words corpus, a match about once per KB.
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-build/bench/corpora}
rounds=${BRENNIC_BENCH_ROUNDS:-5}

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
cli=$PWD/build/bench/bin/brennic-cli
copy_floor=$PWD/build/bench/bench/copy_floor
mkdir -p "$work"
work=$(cd "$work" && pwd)
source bench/corpora.sh
make_corpora
if [ ! -d "$work/biggbk.pristine" ]; then
  mkdir -p "$work/biggbk.pristine"
  { printf '旧公司 ' | iconv -t GBK; cat "$work/big.pristine/data.txt"; } >"$work/biggbk.pristine/data.txt"
fi

files() { find "$1" -name '*.txt' -type f; }
# case: corpus | brennic-cli arguments | sd arguments | perl program (-p, per line)
cases() {
  cat <<'LIST'
needle-e|biggbk|-e	ne+dle	thread|ne+dle	thread|s/ne+dle/thread/g
needle-i|biggbk|-i	NEEDLE	thread|-f	i	NEEDLE	thread|s/NEEDLE/thread/gi
word-group|biggbk|-e	(\w+) needle	needle $1|(\w+) needle	needle $1|s/(\w+) needle/needle $1/g
word-words|words|-e	(\w+) needle	needle $1|(\w+) needle	needle $1|s/(\w+) needle/needle $1/g
utf8-group|utf8|-e	旧(公司)	新$1|旧(公司)	新$1|s/旧(公司)/新$1/g
utf8-han|utf8|-e	(\p{Han})公司	[$1]|(\p{Han})公司	[$1]|s/(\p{Han})公司/[$1]/g
gbk-group|gbk|-e	旧(公司)	新$1|||
no-literal|biggbk|-e	\d{4}-\d{2}	x|\d{4}-\d{2}	x|s/\d{4}-\d{2}/x/g
LIST
}

before=${BRENNIC_BENCH_BEFORE:-}
printf '%-11s %-8s %9s %9s %9s %9s %8s %8s %8s %8s\n' case corpus floor brennic sd perl /floor /sd /perl /before
while IFS='|' read -r name corpus brennic_args sd_args perl_program; do
  if [ -n "${BRENNIC_BENCH_CASES:-}" ] && [[ " $BRENNIC_BENCH_CASES " != *" $name "* ]]; then
    continue
  fi
  IFS=$'\t' read -r -a bargs <<<"$brennic_args"
  IFS=$'\t' read -r -a sargs <<<"$sd_args"
  ratios=()
  for round in $(seq "$rounds"); do
    restore "$corpus"; floor=$(seconds "$copy_floor" "$work/$corpus.run" '*.txt')
    restore "$corpus"; mine=$(seconds "$cli" "${bargs[@]:0:1}" "$work/$corpus.run" '*.txt' "${bargs[@]:1}")
    sdt=0; perlt=0; beforet=0
    if [ -n "$before" ]; then
      restore "$corpus"; beforet=$(seconds "$before" "${bargs[@]:0:1}" "$work/$corpus.run" '*.txt' "${bargs[@]:1}")
    fi
    if [ -n "$sd_args" ]; then
      restore "$corpus"; sdt=$(seconds sd "${sargs[@]}" $(files "$work/$corpus.run"))
    fi
    if [ -n "$perl_program" ] && [ -z "${BRENNIC_BENCH_NO_PERL:-}" ]; then
      restore "$corpus"
      perlt=$(seconds perl -CSD -Mutf8 -pi -e "$perl_program" $(files "$work/$corpus.run"))
    fi
    ratios+=("$floor $mine $sdt $perlt $beforet")
  done
  printf '%s\n' "${ratios[@]}" | python3 -c "
import statistics, sys
rows = [list(map(float, line.split())) for line in sys.stdin]
med = lambda xs: statistics.median(xs)
floor, mine, sd, perl, before = (med([r[i] for r in rows]) for i in range(5))
per = lambda i: med([r[1] / r[i] for r in rows]) if all(r[i] > 0 for r in rows) else float('nan')
print('%-11s %-8s %9.3f %9.3f %9.3f %9.3f %7.2fx %7.2fx %7.2fx %7.2fx' % ('$name', '$corpus', floor, mine, sd, perl, per(0), per(2), per(3), per(4)))
"
  # The result must be right, not only fast: brennic's output equals sd's (or perl's).
  restore "$corpus"; "$cli" "${bargs[@]:0:1}" "$work/$corpus.run" '*.txt' "${bargs[@]:1}" >/dev/null 2>&1 || true
  mv "$work/$corpus.run" "$work/$corpus.mine"
  restore "$corpus"
  if [ -n "$sd_args" ]; then sd "${sargs[@]}" $(files "$work/$corpus.run"); else
    : # GBK: sd and perl read UTF-8; checked against an iconv round trip instead
    iconv -f GBK -t UTF-8 "$work/$corpus.run/data.txt" | sd '旧(公司)' '新$1' | iconv -f UTF-8 -t GBK >"$work/$corpus.run/data.new"
    mv "$work/$corpus.run/data.new" "$work/$corpus.run/data.txt"
  fi
  diff -r -q "$work/$corpus.mine" "$work/$corpus.run" >/dev/null && echo "$name: output equals the reference's" || echo "$name: OUTPUTS DIFFER"
  rm -rf "$work/$corpus.mine" "$work/$corpus.run"
done < <(cases)
