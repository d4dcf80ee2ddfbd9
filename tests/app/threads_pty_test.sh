#!/usr/bin/env bash
# -j 4 --diff with standard error on a terminal: a diff past 1 MiB is streamed from its worker
# while the walk's thread redraws the progress line. Built under ThreadSanitizer (the tsan
# preset) a data race ends the run with ThreadSanitizer's own report.
#
#   threads_pty_test.sh CLI
set -uo pipefail
cli=$1
work=$(mktemp -d /tmp/brennic-pty-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree"
# One file whose diff passes 1 MiB, and many small ones for the other workers.
for i in $(seq 1 60000); do echo "line $i old text"; done >"$work/tree/big.txt"
for i in $(seq 1 300); do echo "small $i old" >"$work/tree/s$i.txt"; done
# script gives the program a terminal: its standard error (the progress line) is one.
script -qec "'$cli' -j 4 --diff '$work/tree' '*.txt' old new >'$work/diff.out'; echo \$? >'$work/status'" \
  /dev/null >"$work/terminal.out" 2>&1
status=$(cat "$work/status" 2>/dev/null || echo none)
failed=0
if [ "$status" != 0 ]; then
  echo "FAILED: exit status $status"
  tr -d '\r' <"$work/terminal.out" | head -60
  failed=1
fi
if grep -q ThreadSanitizer "$work/terminal.out"; then
  echo "FAILED: ThreadSanitizer reported"
  tr -d '\r' <"$work/terminal.out" | head -60
  failed=1
fi
added=$(grep -c '^+line .* new text$' "$work/diff.out")
[ "$added" = 60000 ] || { echo "FAILED: $added of 60000 lines of the large diff"; failed=1; }
small=$(grep -c '^+small .* new$' "$work/diff.out")
[ "$small" = 300 ] || { echo "FAILED: $small of 300 small files in the diff"; failed=1; }
[ "$failed" = 0 ] && echo "passed"
exit "$failed"
