#!/usr/bin/env bash
# brennic-cli --diff against what diff -u says of copies made before and after the run, for the
# native program and for the .exe under Wine: UTF-8, GBK and UTF-16 files (compared as UTF-8,
# which the diff shows them in), CR LF, a last line without a line end, hunks near and far,
# several pairs, a dry run, changes across lines (checked by applying the diff with patch) and
# a file with a million changes under a memory limit (native).
#
#   diff_test.sh CLI          (CLI ending in .exe runs under Wine)
set -uo pipefail
cli=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/brennic-diff-XXXXXX)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

check() {  # description, then a command that must succeed
  local what=$1; shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $what"
    sed 's/^/  brennic: /' "$work/shown" 2>/dev/null | head -40
    sed 's/^/  diff -u: /' "$work/expected" 2>/dev/null | head -40
    sed 's/^/  errors:  /' "$work/errors" 2>/dev/null | head -10
  fi
}

# Runs the program with --diff on FOLDER; its diff (the lines before the final status line,
# in UTF-8, each file's two header lines dropped) goes to $work/shown.
diff_of() {  # options... folder pattern texts...
  if [[ $cli == *.exe ]]; then
    local args=() a
    for a in "$@"; do
      if [ -d "$a" ]; then args+=("$(winepath -w "$a" 2>/dev/null)"); else args+=("$a"); fi
    done
    "$here/../../cmake/wine-run.sh" "$cli" --diff "${args[@]}" 2>"$work/errors" |
      sed 's/\r$//' | iconv -f GBK -t UTF-8 >"$work/raw"
  else
    "$cli" --diff "$@" >"$work/raw" 2>"$work/errors"
  fi
  sed -n '/^替换完毕$/q; p' "$work/raw" | sed '/^--- /{N;d}' >"$work/shown"
}

# diff -u of two files as UTF-8, without its header lines.
expected_diff() {  # before after encoding
  LC_ALL=C diff -u <(iconv -f "$3" -t UTF-8 "$1") <(iconv -f "$3" -t UTF-8 "$2") | tail -n +3 >"$work/expected"
}

# The default mode matches ANSI bytes: GBK texts natively; under Wine the program's own
# command line turns UTF-8 arguments into code page 936.
gbk() {
  if [[ $cli == *.exe ]]; then printf '%s' "$1"; else printf '%s' "$1" | iconv -t GBK; fi
}

# Each case: a tree with f.txt, its copy before the run, the run, and the two diffs compared.
run_case() {  # name encoding content-file options...
  local name=$1 encoding=$2 content=$3; shift 3
  rm -rf "$work/tree" && mkdir -p "$work/tree"
  cp "$content" "$work/tree/f.txt" && cp "$content" "$work/before.txt"
  diff_of "$@"
  expected_diff "$work/before.txt" "$work/tree/f.txt" "$encoding"
  check "$name" cmp -s "$work/shown" "$work/expected"
}

lines=$work/lines.txt
for i in $(seq 1 30); do
  case $i in 2 | 4 | 12 | 20 | 21 | 30) echo "第 $i 行 旧公司 gamma" ;; *) echo "第 $i 行" ;; esac
done >"$lines"
printf '最后一行 gamma' >>"$lines"  # no line end at the end

run_case "UTF-8, hunks near and far, no last line end" UTF-8 "$lines" \
  "$work/tree" '*.txt' gamma delta
run_case "UTF-8, several pairs, one pass" UTF-8 "$lines" \
  "$work/tree" '*.txt' 旧公司 新公司 gamma delta 新公司 旧公司

sed 's/$/\r/' "$lines" >"$work/crlf.txt"
run_case "CR LF lines" UTF-8 "$work/crlf.txt" "$work/tree" '*.txt' gamma delta

iconv -t GBK "$lines" >"$work/gbk.txt"
run_case "GBK in the default mode" GBK "$work/gbk.txt" \
  "$work/tree" '*.txt' "$(gbk 旧公司)" "$(gbk 新集团)"
run_case "GBK with a pattern" GBK "$work/gbk.txt" -e "$work/tree" '*.txt' '旧(公司)' '新$1'

{ printf '\xff\xfe'; iconv -t UTF-16LE "$lines"; } >"$work/utf16.txt"
run_case "UTF-16 in text mode" UTF-16 "$work/utf16.txt" --text "$work/tree" '*.txt' 旧公司 新公司

# A file left as it was shows no diff, though a small file's diff is made by the pass that
# matches it: a Big5 file cannot hold 旧 (simplified), the UTF-8 file beside it is rewritten.
rm -rf "$work/tree" && mkdir -p "$work/tree"
printf '這是一個測試檔案，舊公司的資料都在這裡。我們會把它們全部換成新的名字。\n' |
  iconv -t BIG5 >"$work/tree/a.txt"
cp "$work/tree/a.txt" "$work/big5-before.txt"
printf '第一行\n舊公司 x\n' >"$work/tree/b.txt" && cp "$work/tree/b.txt" "$work/before.txt"
diff_of --text -j 1 "$work/tree" '*.txt' 舊 旧
expected_diff "$work/before.txt" "$work/tree/b.txt" UTF-8
check "a file left shows no diff" cmp -s "$work/shown" "$work/expected"
check "a file left: left as it was" cmp -s "$work/big5-before.txt" "$work/tree/a.txt"
check "a file left: named" grep -q 'a.txt' "$work/errors"

# A dry run shows the same diff and writes nothing.
rm -rf "$work/tree" && mkdir -p "$work/tree" && cp "$lines" "$work/tree/f.txt"
diff_of -n "$work/tree" '*.txt' gamma delta
check "dry run: nothing written" cmp -s "$lines" "$work/tree/f.txt"
sed 's/gamma/delta/g' "$lines" >"$work/after.txt"
expected_diff "$lines" "$work/after.txt" UTF-8
check "dry run: the diff of the run" cmp -s "$work/shown" "$work/expected"

# Changes across lines (line ends removed and added): the diff applied with patch gives the
# new file, whatever lines diff -u would have paired.
run_patch_case() {  # name options...
  local name=$1; shift
  rm -rf "$work/tree" && mkdir -p "$work/tree" && cp "$lines" "$work/tree/f.txt"
  diff_of "$@"
  { echo "--- f.txt"; echo "+++ f.txt"; cat "$work/shown"; } >"$work/patch"
  cp "$lines" "$work/patched.txt"
  check "$name: patch applies" patch -s "$work/patched.txt" "$work/patch"
  check "$name: patched equals the run's file" cmp -s "$work/patched.txt" "$work/tree/f.txt"
}
run_patch_case "lines joined" -e "$work/tree" '*.txt' 'gamma\n第' 'gamma 第'
run_patch_case "lines split and removed" -e "$work/tree" '*.txt' ' gamma' '\n' '^第 3 行\n' ''

# A million changes stream: the diff of a 14 MB file under a 200 MB address-space limit, one
# file at a time; with two at once the second thread reserves its own malloc arena (64 MiB of
# address space) and stack, so it gets 100 MB more.
if [[ $cli != *.exe ]]; then
  for jobs in 1 2; do
    rm -rf "$work/tree" && mkdir -p "$work/tree"
    yes 'gamma and gamma' | head -n 500000 >"$work/tree/f.txt"
    cp "$work/tree/f.txt" "$work/before.txt"
    (ulimit -v $((102400 + 102400 * jobs))
     "$cli" -j $jobs --diff "$work/tree" '*.txt' gamma delta >"$work/raw" 2>"$work/errors")
    check "a million changes, -j $jobs: run ends well" [ $? -eq 0 ]
    sed -n '/^替换完毕$/q; p' "$work/raw" >"$work/patch"
    cp "$work/before.txt" "$work/patched.txt"
    check "a million changes, -j $jobs: patch applies" patch -s "$work/patched.txt" "$work/patch"
    check "a million changes, -j $jobs: patched equals the run's file" \
      cmp -s "$work/patched.txt" "$work/tree/f.txt"
  done
fi

# A line longer than the diff holds (16 MiB) with matches all along it: the diff of that file
# ends with a note on standard error, and the run goes on and rewrites it.
if [[ $cli != *.exe ]]; then
  rm -rf "$work/tree" && mkdir -p "$work/tree"
  python3 -c "import sys; open(sys.argv[1], 'w').write(('x' * 60 + 'gamma ') * 300000)" \
    "$work/tree/f.txt"
  "$cli" --diff "$work/tree" '*.txt' gamma delta >"$work/raw" 2>"$work/errors"
  check "a line over 16 MiB: run ends well" [ $? -eq 0 ]
  check "a line over 16 MiB: the note" grep -q 'a line longer than 16 MiB' "$work/errors"
  check "a line over 16 MiB: the file rewritten" [ "$(grep -c gamma "$work/tree/f.txt")" = 0 ]

  # One worker's diff goes on from file to file, after that line too: each of the other
  # files' diffs is diff -u's of it, whatever order the folder lists them in.
  rm -rf "$work/tree" "$work/parts" && mkdir -p "$work/tree" "$work/parts" "$work/before"
  python3 -c "import sys; open(sys.argv[1], 'w').write(('x' * 60 + 'gamma ') * 300000)" \
    "$work/tree/f.txt"
  for k in 1 2 3 4 5; do cp "$lines" "$work/tree/g$k.txt"; done
  cp "$work/crlf.txt" "$work/tree/h.txt"
  printf 'gamma\n' >"$work/tree/i.txt"
  cp "$work/tree"/[ghi]*.txt "$work/before/"
  "$cli" -j 1 --diff "$work/tree" '*.txt' gamma delta >"$work/raw" 2>"$work/errors"
  check "several files after a long line: run ends well" [ $? -eq 0 ]
  sed -n '/^替换完毕$/q; p' "$work/raw" |
    awk -v parts="$work/parts" '/^--- /{n=split($2, p, "/"); out=parts "/" p[n]; next}
                                /^\+\+\+ /{next} {print > out}'
  for name in g1 g2 g3 g4 g5 h i; do
    expected_diff "$work/before/$name.txt" "$work/tree/$name.txt" UTF-8
    check "several files after a long line: $name.txt" cmp -s "$work/parts/$name.txt" "$work/expected"
  done
fi

echo "diff test: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
