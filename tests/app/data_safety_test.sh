#!/usr/bin/env bash
# Data safety of brennic-cli on real Linux objects, for the native program and for the .exe
# under Wine alike: links, permissions, hard links, a full disk (a small tmpfs) and a memory
# limit below the file size. Wine does not show a Unix link as a reparse point, so only a run
# against the real thing tells what the Windows build does with one.
#
#   data_safety_test.sh CLI [JOBS]   (CLI ending in .exe runs under Wine; JOBS files at once,
#                                     the program's default when not given)
set -uo pipefail
cli=$1
jobs=${2:+-j $2}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/brennic-safety-XXXXXX)
mounted=""
cleanup() {
  [ -n "$mounted" ] && umount "$mounted" 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
passed=0
failed=0
skipped=0

# A failed check also shows what the last run printed and its exit status, so that a failure
# seen once in CI can be read afterwards.
check() {  # description, then a command that must succeed
  local what=$1; shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $what"
    echo "  last run: $(cat "$work/last.run" 2>/dev/null)"
    sed 's/^/  its output: /' "$work/last.out" 2>/dev/null
    sed 's/^/  its errors: /' "$work/last.err" 2>/dev/null
  fi
}

# Runs the program on FOLDER and prints its summary line, in UTF-8. Options in $options.
options=""
run() {  # folder pattern find replace
  local status
  if [[ $cli == *.exe ]]; then
    local folder
    folder=$(winepath -w "$1" 2>/dev/null)
    echo "$folder $2 $3 $4" >"$work/last.run"
    "$here/../../cmake/wine-run.sh" "$cli" $jobs $options "$folder" "$2" "$3" "$4" >"$work/last.raw" 2>"$work/last.err"
    status=$?
    tr -d '\r' <"$work/last.raw" | iconv -f GBK -t UTF-8 >"$work/last.out"
  else
    echo "$jobs $options $1 $2 $3 $4" >"$work/last.run"
    "$cli" $jobs $options "$1" "$2" "$3" "$4" >"$work/last.out" 2>"$work/last.err"
    status=$?
  fi
  echo "exit $status" >>"$work/last.run"
  tail -n 1 "$work/last.out"
}
summary() {  # matched replaced places
  echo "替换完毕! 共搜索到文件 $1 个; 替换成功 $2 个文件;替换的地方达 $3 个!"
}
no_temporary_files() {
  [ -z "$(find "$@" -name '*brennic-*.tmp' -print -quit)" ]
}

# A link to a file in another folder: the target is rewritten, the link stays a link.
mkdir -p "$work/link/a" "$work/link/b"
printf 'old text' >"$work/link/b/real.txt"
ln -s ../b/real.txt "$work/link/a/link.txt"
out=$(run "$work/link/a" '*.txt' old new)
check "link: summary" [ "$out" = "$(summary 1 1 1)" ]
check "link: target rewritten" [ "$(cat "$work/link/b/real.txt")" = "new text" ]
check "link: still a link" [ -L "$work/link/a/link.txt" ]
check "link: same target" [ "$(readlink "$work/link/a/link.txt")" = "../b/real.txt" ]
check "link: no temporary file" no_temporary_files "$work/link"

# No write permission stands for read-only; more than one hard link is left alone too.
mkdir -p "$work/perm"
printf 'old' >"$work/perm/ro.txt"
chmod 444 "$work/perm/ro.txt"
printf 'old old' >"$work/perm/linked.txt"
ln "$work/perm/linked.txt" "$work/perm/other-name.dat"
out=$(run "$work/perm" '*.txt' old new)
check "permissions: summary" [ "$out" = "$(summary 2 0 3)" ]
check "read-only untouched" [ "$(cat "$work/perm/ro.txt")" = "old" ]
check "read-only keeps its mode" [ "$(stat -c %a "$work/perm/ro.txt")" = 444 ]
check "hard link untouched" [ "$(cat "$work/perm/linked.txt")" = "old old" ]
check "hard link still shared" [ "$(stat -c %h "$work/perm/linked.txt")" = 2 ]

# The same with a pattern: a link stays a link, read-only and hard-linked files stay as they
# are, whatever the pattern matches.
printf 'old text' >"$work/link/b/real.txt"
chmod 644 "$work/perm/ro.txt"; printf 'old' >"$work/perm/ro.txt"; chmod 444 "$work/perm/ro.txt"
options="-e"
out=$(run "$work/link/a" '*.txt' '(o)ld' 'n$1w')
check "pattern, link: summary" [ "$out" = "$(summary 1 1 1)" ]
check "pattern, link: target rewritten" [ "$(cat "$work/link/b/real.txt")" = "now text" ]
check "pattern, link: still a link" [ -L "$work/link/a/link.txt" ]
out=$(run "$work/perm" '*.txt' 'o+ld' new)
check "pattern, permissions: summary" [ "$out" = "$(summary 2 0 3)" ]
check "pattern, read-only untouched" [ "$(cat "$work/perm/ro.txt")" = "old" ]
check "pattern, hard link untouched" [ "$(cat "$work/perm/linked.txt")" = "old old" ]
options=""

# Names that code page 936 cannot hold, and a path over 1,000 characters: every file is
# treated, also when the folder given itself has such a name.
mkdir -p "$work/names/한국어" "$work/names/창"
printf 'old' >"$work/names/한국어/a.txt"
printf 'old' >"$work/names/café😀.txt"
printf 'old' >"$work/names/창/b.txt"
deep="$work/names"
for level in $(seq 0 49); do deep="$deep/深层目录-node_modules-$level"; done
mkdir -p "$deep"
printf 'old' >"$deep/deep.txt"
check "deep path over 1,000 characters" [ "$(printf '%s' "$deep/deep.txt" | wc -m)" -gt 1000 ]
out=$(run "$work/names" '*.txt' old new)
check "names: summary" [ "$out" = "$(summary 4 4 4)" ]
check "names: Korean" [ "$(cat "$work/names/한국어/a.txt")" = new ]
check "names: emoji" [ "$(cat "$work/names/café😀.txt")" = new ]
check "names: deep" [ "$(cat "$deep/deep.txt")" = new ]
printf 'old' >"$work/names/창/b.txt"
out=$(run "$work/names/창" '*.txt' old new)
check "names: a start folder outside the code page" [ "$out" = "$(summary 1 1 1)" ]
check "names: its file" [ "$(cat "$work/names/창/b.txt")" = new ]

# A full disk: the new content does not fit beside the old one. The old one stays whole.
if mkdir -p "$work/full" && mount -t tmpfs -o size=1m tmpfs "$work/full" 2>/dev/null; then
  mounted="$work/full"
  head -c 700000 /dev/zero | tr '\0' 'x' >"$work/full/big.txt"
  printf 'old' >>"$work/full/big.txt"
  cp "$work/full/big.txt" "$work/expected"
  out=$(run "$work/full" '*.txt' old new)
  check "full disk: summary" [ "$out" = "$(summary 1 0 1)" ]
  check "full disk: original whole" cmp -s "$work/full/big.txt" "$work/expected"
  check "full disk: no temporary file" no_temporary_files "$work/full"
  umount "$work/full" && mounted=""
  # The same for a file large enough to be written behind, on a thread of its own: the
  # failure comes from that thread and is named with the system's reason.
  mount -t tmpfs -o size=16m tmpfs "$work/full" && mounted="$work/full"
  # The match first: everything after it goes through the thread.
  { printf 'old'; head -c 12000000 /dev/zero | tr '\0' 'x'; } >"$work/full/big.txt"
  cp "$work/full/big.txt" "$work/expected"
  out=$(run "$work/full" '*.txt' old new)
  check "full disk, written behind: summary" [ "$out" = "$(summary 1 0 1)" ]
  check "full disk, written behind: original whole" cmp -s "$work/full/big.txt" "$work/expected"
  check "full disk, written behind: no temporary file" no_temporary_files "$work/full"
  check "full disk, written behind: the system's reason" \
    grep -Eq 'No space left on device|\(112\)' "$work/last.err"
  rm -f "$work/full/big.txt"
  umount "$work/full" && mounted=""
  mount -t tmpfs -o size=1m tmpfs "$work/full" && mounted="$work/full"
  # Room for one new file only: each file's new content needs the room of the original the
  # file before it has replaced, which a run must give back before it writes on.
  rm -f "$work/full/big.txt"
  for i in $(seq 1 16); do
    { head -c 60000 /dev/zero | tr '\0' 'y'; printf 'old'; } >"$work/full/f$i.txt"
  done
  out=$(run "$work/full" '*.txt' old new)
  check "full disk, one file's room: summary" [ "$out" = "$(summary 16 16 16)" ]
  check "full disk, one file's room: every file new" \
    [ "$(grep -l 'new$' "$work"/full/f*.txt | wc -l)" = 16 ]
  check "full disk, one file's room: no temporary file" no_temporary_files "$work/full"
  umount "$work/full" && mounted=""
else
  skipped=$((skipped + 1))
  echo "skipped: full disk (no permission to mount a tmpfs)"
fi

# Runs killed at stepped moments: every file holds its whole old or its whole new content, a
# temporary file of ours that outlives a kill is whole or empty (it has a name only for
# microseconds before its swap on Linux, and is marked for deletion from the microsecond after
# its creation until the swap on Windows), and nothing else is left in the folder: no file of
# the platform's own swap.
mkdir -p "$work/kill/many"
head -c 100000 /dev/zero | tr '\0' 'x' >"$work/old.small"
printf 'old' >>"$work/old.small"
sed 's/old/new/' "$work/old.small" >"$work/new.small"
for i in $(seq 1 150); do cp "$work/old.small" "$work/kill/many/f$i.txt"; done
for i in $(seq 1 40000); do printf '%01000d old\n' 0; done >"$work/old.big"
sed 's/old/new/' "$work/old.big" >"$work/new.big"
cp "$work/old.big" "$work/kill/big.txt"
allowed=" $(md5sum <"$work/old.small" | cut -c1-32) $(md5sum <"$work/new.small" | cut -c1-32) $(md5sum <"$work/old.big" | cut -c1-32) $(md5sum <"$work/new.big" | cut -c1-32) "
new_sums=" $(md5sum <"$work/new.small" | cut -c1-32) $(md5sum <"$work/new.big" | cut -c1-32) "
whole=true
leftovers_whole=true
foreign=true
at_most_one=true
startup=0
[[ $cli == *.exe ]] && startup=0.4  # Wine's own start
for delay in 0.02 0.05 0.1 0.15 0.25 0.4; do
  if [[ $cli == *.exe ]]; then
    "$here/../../cmake/wine-run.sh" "$cli" $jobs "$(winepath -w "$work/kill")" '*.txt' old new >/dev/null 2>&1 &
  else
    "$cli" $jobs "$work/kill" '*.txt' old new >/dev/null 2>&1 &
  fi
  victim=$!
  sleep "$(awk "BEGIN { print $startup + $delay }")"
  kill -9 "$victim" 2>/dev/null
  wait "$victim" 2>/dev/null
  ours=0
  # Files are told by their own names, never by their paths: the work folder's name is ours.
  while IFS= read -r -d '' file; do
    name=${file##*/}
    case "$name" in
      "~brennic-"*.tmp | ".brennic-"*.tmp)
        # Wine's server removes a killed process's deletion-marked files when it notices.
        for _ in $(seq 30); do
          [ -e "$file" ] || break
          [[ $new_sums == *" $(md5sum <"$file" | cut -c1-32) "* ]] || [ ! -s "$file" ] && break
          sleep 0.1
        done
        [ -e "$file" ] || continue
        sum=$(md5sum <"$file" | cut -c1-32)
        ours=$((ours + 1))
        if [ -s "$file" ] && [[ $new_sums != *" $sum "* ]]; then
          leftovers_whole=false
          echo "a partial temporary file after a kill: $name ($(stat -c %s "$file") bytes," \
            "ends in '$(tail -c 8 "$file" | tr '\n' '|')')"
        fi
        rm -f "$file" ;;
      big.txt | f[0-9]*.txt)
        sum=$(md5sum <"$file" | cut -c1-32)
        [[ $allowed == *" $sum "* ]] || { whole=false; echo "half-written after a kill: $name"; } ;;
      *)
        foreign=false
        echo "a file that is neither the user's nor ours after a kill: $name ($(stat -c %s "$file") bytes)"
        rm -f "$file" ;;
    esac
  done < <(find "$work/kill" -type f -print0)
  [ "$ours" -le 1 ] || { at_most_one=false; echo "$ours temporary files of ours after one kill"; }
done
check "killed runs: every file old or new, whole" $whole
check "killed runs: a temporary file left behind is whole or empty" $leftovers_whole
check "killed runs: nothing but the user's files and our own" $foreign
# The files in hand write nameless temporary files; they are named and swapped one at a time.
check "killed runs: at most one temporary file of ours" $at_most_one
out=$(run "$work/kill" '*.txt' old new)
check "killed runs: a last run finishes the rest" [ "$(cat "$work/kill/many/f1.txt" "$work/kill/big.txt" | grep -c old)" = 0 ]

# A run killed at its swap's rename leaves its temporary file (whole, new content; of a process
# that is gone). The next run removes it and says so, a dry run only names it, a temporary file
# of a process that still runs is never touched, and an undo clears one away as well.
gone_process=$(sh -c 'echo $$')  # a process that has ended
prefix=.brennic-
[[ $cli == *.exe ]] && { prefix="~brennic-"; gone_process=4000000000; }  # no Windows process
mkdir -p "$work/left/sub"
printf 'old\n' >"$work/left/sub/f.txt"
printf 'new\n' >"$work/left/sub/${prefix}${gone_process}-7.tmp"
# This shell's: still running (a Linux process; under Wine no Windows process has its number,
# so only the native program is asked to keep it).
[[ $cli == *.exe ]] || printf 'new\n' >"$work/left/${prefix}$$-1.tmp"
options="-n"
run "$work/left" '*.txt' old new >/dev/null
options=""
check "left temporary: a dry run names it" grep -q "${prefix}${gone_process}-7.tmp: a temporary file left by a run that was killed (a run removes it)" "$work/last.err"
check "left temporary: a dry run keeps it" [ -e "$work/left/sub/${prefix}${gone_process}-7.tmp" ]
run "$work/left" '*.txt' old new >/dev/null
check "left temporary: named as removed" grep -q "${prefix}${gone_process}-7.tmp: a temporary file left by a run that was killed: removed" "$work/last.err"
check "left temporary: removed" [ ! -e "$work/left/sub/${prefix}${gone_process}-7.tmp" ]
[[ $cli == *.exe ]] ||
  check "left temporary: a running process's own kept" [ -e "$work/left/${prefix}$$-1.tmp" ]
check "left temporary: the run replaced" [ "$(cat "$work/left/sub/f.txt")" = new ]
rm -f "$work/left/${prefix}$$-1.tmp"

# Runs that keep backups, killed at stepped moments and then undone: every file is back to its
# whole old content, and nothing of the tool's own is left but, at most, a temporary file of
# ours holding the whole new content (killed in the microseconds of its swap).
undo() {  # folder
  if [[ $cli == *.exe ]]; then
    "$here/../../cmake/wine-run.sh" "$cli" --undo "$(winepath -w "$1" 2>/dev/null)" >/dev/null 2>&1
  else
    "$cli" --undo "$1" >/dev/null 2>&1
  fi
}
old_sums=" $(md5sum <"$work/old.small" | cut -c1-32) $(md5sum <"$work/old.big" | cut -c1-32) "
undone_whole=true
undone_clean=true
for delay in 0.02 0.05 0.1 0.2 0.4; do
  rm -rf "$work/undo"
  mkdir -p "$work/undo/many"
  for i in $(seq 1 150); do cp "$work/old.small" "$work/undo/many/f$i.txt"; done
  cp "$work/old.big" "$work/undo/big.txt"
  if [[ $cli == *.exe ]]; then
    "$here/../../cmake/wine-run.sh" "$cli" $jobs --backup "$(winepath -w "$work/undo")" '*.txt' old new >/dev/null 2>&1 &
  else
    "$cli" $jobs --backup "$work/undo" '*.txt' old new >/dev/null 2>&1 &
  fi
  victim=$!
  sleep "$(awk "BEGIN { print $startup + $delay }")"
  kill -9 "$victim" 2>/dev/null
  wait "$victim" 2>/dev/null
  sleep 0.3  # Wine's server lets go of a killed process's files
  undo "$work/undo"
  while IFS= read -r -d '' file; do
    name=${file##*/}
    case "$name" in
      "~brennic-"*.tmp | ".brennic-"*.tmp)
        [[ $new_sums == *" $(md5sum <"$file" | cut -c1-32) "* ]] || [ ! -s "$file" ] ||
          { undone_whole=false; echo "after undo: a partial temporary file $name"; } ;;
      big.txt | f[0-9]*.txt)
        [[ $old_sums == *" $(md5sum <"$file" | cut -c1-32) "* ]] ||
          { undone_whole=false; echo "after undo of a run killed at $delay s: $name is not its old self"; } ;;
      *)
        undone_clean=false
        echo "after undo: a file that is neither the user's nor ours: $name" ;;
    esac
  done < <(find "$work/undo" -type f -print0)
  [ -e "$work/undo/.brennic-undo" ] && { undone_clean=false; echo "after undo: the undo folder is still there"; }
done
check "killed runs with backups, undone: every file its whole old self" $undone_whole
check "killed runs with backups, undone: nothing of the tool's own left" $undone_clean

# An undo killed half way and run again puts back the rest and ends with status 0 (2 where the
# first one had finished): the items the first one put back are no failures.
again_whole=true
again_clean=true
for delay in 0.005 0.01 0.02 0.04; do
  rm -rf "$work/again"
  mkdir -p "$work/again/many"
  for i in $(seq 1 150); do cp "$work/old.small" "$work/again/many/f$i.txt"; done
  options="--backup"
  run "$work/again" '*.txt' old new >/dev/null
  options=""
  if [[ $cli == *.exe ]]; then
    "$here/../../cmake/wine-run.sh" "$cli" --undo "$(winepath -w "$work/again")" >/dev/null 2>&1 &
  else
    "$cli" --undo "$work/again" >/dev/null 2>&1 &
  fi
  victim=$!
  sleep "$(awk "BEGIN { print $startup + $delay }")"
  kill -9 "$victim" 2>/dev/null
  wait "$victim" 2>/dev/null
  sleep 0.3  # Wine's server lets go of a killed process's files
  if [[ $cli == *.exe ]]; then
    "$here/../../cmake/wine-run.sh" "$cli" --undo "$(winepath -w "$work/again")" >"$work/last.out" 2>"$work/last.err"
  else
    "$cli" --undo "$work/again" >"$work/last.out" 2>"$work/last.err"
  fi
  status=$?
  [ "$status" = 0 ] || [ "$status" = 2 ] ||
    { again_clean=false; echo "undo again after a kill at $delay s: status $status"; cat "$work/last.err"; }
  for i in $(seq 1 150); do
    cmp -s "$work/old.small" "$work/again/many/f$i.txt" ||
      { again_whole=false; echo "undo again after a kill at $delay s: f$i.txt is not its old self"; }
  done
  [ -e "$work/again/.brennic-undo" ] && { again_clean=false; echo "undo again: the undo folder is still there"; }
done
check "undo killed and run again: every file its old self" $again_whole
check "undo killed and run again: status 0, nothing named, nothing left" $again_clean

# A file larger than the memory the process may have (native: Wine itself needs more).
if [[ $cli != *.exe ]]; then
  mkdir -p "$work/mem"
  truncate -s 400M "$work/mem/dump.log"
  printf 'old' | dd of="$work/mem/dump.log" bs=1 seek=$((400 * 1024 * 1024 - 50)) conv=notrunc 2>/dev/null
  out=$( (ulimit -v 120000 && run "$work/mem" '*.log' old new))
  check "memory limit: summary" [ "$out" = "$(summary 1 1 1)" ]
  check "memory limit: replaced" [ "$(tail -c 50 "$work/mem/dump.log" | head -c 3)" = new ]
  # The same with a pattern, on a text file: the pattern's window stays a few chunks.
  rm -f "$work/mem/dump.log"
  yes 'lorem ipsum dolor sit amet' | head -c $((400 * 1024 * 1024)) >"$work/mem/text.log"
  printf 'old\n' >>"$work/mem/text.log"
  options="-e"
  out=$( (ulimit -v 120000 && run "$work/mem" '*.log' 'o(l)d$' 'new$1'))
  options=""
  check "memory limit, pattern: summary" [ "$out" = "$(summary 1 1 1)" ]
  check "memory limit, pattern: replaced" [ "$(tail -c 5 "$work/mem/text.log")" = "$(printf 'newl\n')" ]
fi

echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
