#!/usr/bin/env bash
# Times brennic-cli with 100 and 1,000 literal pairs (--pairs) against perl with one
# alternation and a hash, and the copy floor, on the 512 MiB words corpus: 97 (or 997) pairs
# that never occur, and needle, gamma and lorem, which occur every few words. The commands run
# interleaved, round by round, each on a fresh copy synced to the disk; each ratio is the
# median of its per-round ratios.
#
#   bash bench/pairs.sh [WORKDIR]     (default: build/bench/corpora)
#   BRENNIC_BENCH_ROUNDS=3            rounds (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-build/bench/corpora}
rounds=${BRENNIC_BENCH_ROUNDS:-3}

cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null
cli=$PWD/build/bench/bin/brennic-cli
copy_floor=$PWD/build/bench/bench/copy_floor
mkdir -p "$work"
work=$(cd "$work" && pwd)
source bench/corpora.sh
make_corpora

# The pairs files: words of 5 to 12 letters that the corpus never holds, then the three that
# it does, each replaced by its capitals.
python3 - "$work" <<'PY'
import random, sys
work = sys.argv[1]
rng = random.Random(4)
for count in (100, 1000):
    absent = set()
    while len(absent) < count - 3:
        absent.add("".join(rng.choice("bcdfghjkmnpqrstvwxz") for _ in range(rng.randint(5, 12))))
    with open("%s/pairs%d.txt" % (work, count), "w") as out:
        for word in sorted(absent) + ["needle", "gamma", "lorem"]:
            out.write("%s\t%s\n" % (word, word.upper()))
PY

# perl: the find texts as one alternation in the pairs' order, the replacement from a hash.
perl_pairs() {  # pairs file, then files
  local list=$1; shift
  perl -pi -e 'BEGIN { open my $f, "<", shift @ARGV or die; while (<$f>) { chomp; my ($k, $v) = split /\t/, $_, 2; push @k, $k; $h{$k} = $v } $re = join "|", map quotemeta, @k; $re = qr/($re)/ }
               s/$re/$h{$1}/g' "$list" "$@"
}

rows=()
for round in $(seq "$rounds"); do
  restore words; floor=$(seconds "$copy_floor" "$work/words.run" '*.txt')
  restore words; p100=$(seconds "$cli" --pairs "$work/pairs100.txt" "$work/words.run" '*.txt')
  restore words; p1000=$(seconds "$cli" --pairs "$work/pairs1000.txt" "$work/words.run" '*.txt')
  restore words; perl100=$(seconds perl_pairs "$work/pairs100.txt" "$work/words.run/data.txt")
  rows+=("$floor $p100 $p1000 $perl100")
done
printf '%s\n' "${rows[@]}" | python3 -c "
import statistics, sys
rows = [list(map(float, line.split())) for line in sys.stdin]
med = statistics.median
floor, p100, p1000, perl = (med([r[i] for r in rows]) for i in range(4))
print('medians (s): floor %.3f  100 pairs %.3f  1,000 pairs %.3f  perl, 100 pairs %.3f' % (floor, p100, p1000, perl))
print('100 pairs / floor   %.2fx (goal <= 3)' % med([r[1] / r[0] for r in rows]))
print('100 pairs / perl    %.2fx (goal <= 0.5)' % med([r[1] / r[3] for r in rows]))
print('1,000 / 100 pairs   %.2fx (goal <= 2)' % med([r[2] / r[1] for r in rows]))
print('rounds %d; per-round 100/floor: %s' % (len(rows), ' '.join('%.2f' % (r[1] / r[0]) for r in rows)))
"
# The result must be right, not only fast: brennic's output equals perl's.
restore words; "$cli" --pairs "$work/pairs100.txt" "$work/words.run" '*.txt' >/dev/null
mv "$work/words.run" "$work/words.mine"
restore words; perl_pairs "$work/pairs100.txt" "$work/words.run/data.txt"
cmp -s "$work/words.mine/data.txt" "$work/words.run/data.txt" &&
  echo "100 pairs: output equals perl's" || echo "100 pairs: OUTPUTS DIFFER"
rm -rf "$work/words.mine" "$work/words.run"
