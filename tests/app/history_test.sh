#!/usr/bin/env bash
# The history of runs with brennic-cli, for the native program and for the .exe under Wine:
# runs undone out of order (a file a later run changed again is left and named), nothing of
# ours in the tree (a Git working copy stays clean), a tree on another volume (a tmpfs) keeps
# its old versions on that volume, the rules that drop entries, two programs at once.
#
#   history_test.sh CLI   (CLI ending in .exe runs under Wine)
set -uo pipefail
cli=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/brennic-history-XXXXXX)
mounted=""
cleanup() {
  [ -n "$mounted" ] && umount "$mounted" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
source "$here/cli_harness.sh"
# Nothing of the tool's own below a folder.
clean() { [ -z "$(find "$1" -name '.brennic*' -print -quit)" ]; }

# ---- Three runs undone out of order -------------------------------------------------------
history=$work/history
tree=$work/tree
mkdir -p "$tree"
printf 'one\n' >"$tree/a.txt"
printf 'one\n' >"$tree/b.txt"
printf 'two\n' >"$tree/c.txt"
cli --backup "$(native "$tree")" '*.txt' one two
cli --backup "$(native "$tree")" '*.txt' two three    # a.txt, b.txt and c.txt
printf 'edited by hand\n' >"$tree/c.txt"
cli --backup "$(native "$tree")" 'a.txt' three four   # a.txt again
check "three runs: nothing of ours in the tree" clean "$tree"
cli --history
check "three runs: listed newest first" [ "$(cut -c1-2 "$work/last.out" | tr -d ' ' | tr '\n' ,)" = "#3,#2,#1," ]
check "three runs: the middle one would put back 1 of 3" grep -q '^#2 .*3 files; undo puts back 1 of 3$' "$work/last.out"

cli --undo 2
check "undo 2: status 3 (files left)" [ "$(status_of_last)" = 3 ]
check "undo 2: b.txt back" [ "$(cat "$tree/b.txt")" = two ]
check "undo 2: a.txt left, named with the later run" \
  grep -q "a.txt: left as it is: changed again by a later run (#3)$" "$work/last.err"
check "undo 2: c.txt, edited by hand, left and named" \
  grep -q "c.txt: left as it is: changed since the run$" "$work/last.err"
check "undo 2: a.txt as run 3 left it" [ "$(cat "$tree/a.txt")" = four ]
cli --undo 3
check "undo 3: a.txt back" [ "$(cat "$tree/a.txt")" = three ]
cli --undo 2
check "undo 2 again: a.txt back" [ "$(cat "$tree/a.txt")" = two ]
check "undo 2 again: only c.txt left" [ "$(grep -c 'left as it is' "$work/last.err")" = 1 ]
cli --undo
check "undo the newest (1): every file its first self, status 0" \
  [ "$(status_of_last)" = 0 -a "$(cat "$tree/a.txt" "$tree/b.txt")" = "$(printf 'one\none')" ]
cli --undo
check "nothing left to undo: status 2" [ "$(status_of_last)" = 2 ]
check "the history empty, nothing of ours left" [ -z "$(ls -A "$history")" ]

# ---- A Git working copy stays clean -------------------------------------------------------
if command -v git >/dev/null; then
  repo=$work/repo
  mkdir -p "$repo"
  printf 'old\n' >"$repo/f.txt"
  git -C "$repo" init -q && git -C "$repo" add f.txt &&
    git -C "$repo" -c user.name=t -c user.email=t@t commit -qm first
  cli --to-encoding utf-16le "$(native "$repo")" '*.txt'
  check "git: a conversion is kept in the history by default" grep -q 'this run is #' "$work/last.err"
  check "git: nothing untracked" [ -z "$(git -C "$repo" status --porcelain --untracked-files=all | grep -v '^ M f.txt$')" ]
  cli --undo "$(native "$repo")"
  check "git: undone, the working copy as committed" [ -z "$(git -C "$repo" status --porcelain --untracked-files=all)" ]
else
  skipped=$((skipped + 1))
fi

# ---- Another volume: its old versions stay there, not in the tree --------------------------
volume=$work/volume
mkdir -p "$volume"
if mount -t tmpfs -o size=8M tmpfs "$volume" 2>/dev/null; then
  mounted=$volume
  mkdir -p "$volume/tree/sub"
  printf 'old\n' >"$volume/tree/sub/f.txt"
  cli --backup "$(native "$volume/tree")" '*.txt' old new
  check "volume: replaced" [ "$(cat "$volume/tree/sub/f.txt")" = new ]
  check "volume: nothing in the tree" clean "$volume/tree"
  check "volume: the old version at the volume's top" \
    [ -n "$(find "$volume" -maxdepth 3 -path "$volume/.brennic-history-*/*/*.bak" -print -quit)" ]
  check "volume: the record in the history" [ -n "$(find "$history" -name record -print -quit)" ]
  cli --undo "$(native "$volume/tree")"
  check "volume: undone" [ "$(cat "$volume/tree/sub/f.txt")" = old ]
  check "volume: no old version left" [ -z "$(find "$volume" -name '*.bak' -print -quit)" ]
  umount "$volume" && mounted=""
else
  skipped=$((skipped + 1))
  echo "skipped: another volume (this machine cannot mount a tmpfs)"
fi

# ---- Room on a volume: the oldest run that keeps versions there makes room for a new one ---
room=$work/room
mkdir -p "$room"
if mount -t tmpfs -o size=16M tmpfs "$room" 2>/dev/null; then
  mounted=$room
  mkdir -p "$room/tree"
  head -c 2M /dev/zero | tr '\0' 'a' >"$room/tree/a.txt"
  head -c 2M /dev/zero | tr '\0' 'b' >"$room/tree/b.txt"
  cli --backup "$(native "$room/tree")" 'a.txt' aaaa xxxx
  first=$(sed -n 's/.*this run is #\([0-9]*\) .*/\1/p' "$work/last.err")
  # What is free now is less than the next old version and a sixteenth of the volume.
  head -c $((16 * 1024 * 1024 - $(df -B1 --output=used "$room" | tail -n 1) - 3584 * 1024)) /dev/zero >"$room/filler"
  cli --backup "$(native "$room/tree")" 'b.txt' bbbb yyyy
  check "room: the older run dropped and said" \
    grep -q "^brennic-cli: history: #$first (.*) dropped: to keep room free on its volume$" "$work/last.err"
  check "room: the new run covered" [ -z "$(grep 'undo will not cover' "$work/last.err")" ]
  cli --undo "$(native "$room/tree")"
  check "room: the new run undone" [ "$(head -c 4 "$room/tree/b.txt")" = bbbb ]
  umount "$room" && mounted=""
else
  skipped=$((skipped + 1))
fi

# ---- The rules: 20 runs, 30 days, --forget ------------------------------------------------
rm -rf "$history"
rules=$work/rules
mkdir -p "$rules"
for i in $(seq 1 21); do
  printf 'x%d\n' "$i" >"$rules/f.txt"
  cli --backup "$(native "$rules")" '*.txt' "x$i" "y$i"
done
check "21 runs: the oldest dropped and said" grep -q '^brennic-cli: history: #1 (.*) dropped: past 20 runs$' "$work/last.err"
cli --history
check "21 runs: 20 listed, #21 to #2" [ "$(wc -l <"$work/last.out")" = 20 -a "$(head -c 4 "$work/last.out")" = "#21 " ]
# A run of 31 days ago is dropped as the next run begins its own.
record=$(ls "$history"/2/record)
sed -i "s/^W\t[0-9]*\t/W\t$(($(date +%s) - 31 * 24 * 3600))\t/" "$record"
printf 'x\n' >"$rules/f.txt"
cli --backup "$(native "$rules")" '*.txt' x y
check "30 days: #2 dropped and said" grep -q '^brennic-cli: history: #2 (.*) dropped: past 30 days$' "$work/last.err"
cli --forget 22
check "forget: said" grep -q '^brennic-cli: history: #22 (.*) dropped: as asked$' "$work/last.err"
cli --forget 22
check "forget: a number not there is status 2" [ "$(status_of_last)" = 2 ]
cli --forget-all
cli --history
check "forget-all: the history is empty" grep -q 'the history is empty' "$work/last.err"
check "forget-all: no old version left" [ -z "$(find "$history" -name '*.bak' -print -quit)" ]

# ---- Two programs at once never lose an entry ---------------------------------------------
rm -rf "$history"
for i in 1 2 3 4; do
  mkdir -p "$work/at-once/$i"
  printf 'old\n' >"$work/at-once/$i/f.txt"
done
for i in 1 2 3 4; do
  if [[ $cli == *.exe ]]; then
    BRENNIC_HISTORY=$(native "$history") "$here/../../cmake/wine-run.sh" "$cli" --backup \
      "$(native "$work/at-once/$i")" '*.txt' old new >/dev/null 2>&1 &
  else
    BRENNIC_HISTORY=$history "$cli" --backup "$work/at-once/$i" '*.txt' old new >/dev/null 2>&1 &
  fi
done
wait
cli --history
check "at once: four entries, four numbers" [ "$(cut -d' ' -f1 "$work/last.out" | sort -u | wc -l)" = 4 ]
for i in 1 2 3 4; do cli --undo "$(native "$work/at-once/$i")"; done
check "at once: each undone" [ "$(cat "$work/at-once"/*/f.txt | sort -u)" = old ]

finish
