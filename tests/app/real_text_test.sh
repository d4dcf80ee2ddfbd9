#!/usr/bin/env bash
# Real Chinese text, saved as GBK, converted to UTF-8, equals the UTF-8 original byte for byte;
# and back to GBK equals iconv's GBK. The documents are the Chinese manual pages the system
# has (written by people, not made up for the test). Natively, and the .exe under Wine.
#
#   real_text_test.sh CLI          (CLI ending in .exe runs under Wine)
set -uo pipefail
cli=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/brennic-realtext-XXXXXX)
trap 'rm -rf "$work"' EXIT

run() {  # arguments..., the folder last
  local args=("$@")
  local last=$((${#args[@]} - 1))
  if [[ $cli == *.exe ]]; then
    args[$last]=$(winepath -w "${args[$last]}" 2>/dev/null)
    "$here/../../cmake/wine-run.sh" "$cli" "${args[@]:0:$last}" "${args[$last]}" '*.txt' \
      >"$work/last.out" 2>"$work/last.err"
  else
    "$cli" "${args[@]}" '*.txt' >"$work/last.out" 2>"$work/last.err"
  fi
}

mkdir -p "$work/utf8" "$work/gbk"
count=0
for page in /usr/share/man/zh_CN/man*/*.gz; do
  [ -e "$page" ] || continue
  name=$(basename "$page" .gz).txt
  zcat "$page" >"$work/utf8/$name" 2>/dev/null || continue
  # Only what GBK can hold: a page with a character outside it is no GBK document.
  if iconv -f UTF-8 -t GBK "$work/utf8/$name" >"$work/gbk/$name" 2>/dev/null; then
    count=$((count + 1))
  else
    rm -f "$work/utf8/$name" "$work/gbk/$name"
  fi
  [ "$count" -ge 40 ] && break
done
if [ "$count" -lt 5 ]; then
  echo "skipped: this machine has no Chinese manual pages (apt-get install manpages-zh)"
  exit 0
fi
cp -a "$work/gbk" "$work/converted"
run --to-encoding utf-8 "$work/converted"
status=$?
failed=0
[ "$status" = 0 ] || { echo "FAILED: exit status $status"; cat "$work/last.err"; failed=1; }
if ! diff -r "$work/utf8" "$work/converted" >/dev/null; then
  echo "FAILED: GBK to UTF-8 differs from the UTF-8 originals"
  diff -rq "$work/utf8" "$work/converted" | head -5
  failed=1
fi
run --to-encoding gbk "$work/converted"
if ! diff -r "$work/gbk" "$work/converted" >/dev/null; then
  echo "FAILED: back to GBK differs from iconv's GBK"
  failed=1
fi
echo "$count documents, $( [ $failed = 0 ] && echo equal || echo NOT equal ) both ways"
exit $failed
