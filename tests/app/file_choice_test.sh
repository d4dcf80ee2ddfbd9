#!/usr/bin/env bash
# Files chosen by what users know of them, with brennic-cli, for the native program and for
# the .exe under Wine: --gitignore against git's own verdict on a tree of nested, negated,
# anchored and "**" rules; --newer/--older/--min-size/--max-size at their edges; --keep-time
# and undo giving times back; the counts of what each rule left.
#
#   file_choice_test.sh CLI   (CLI ending in .exe runs under Wine)
set -uo pipefail
cli=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/brennic-choice-XXXXXX)
trap 'rm -rf "$work"' EXIT
history=$work/history
source "$here/cli_harness.sh"

# The files a dry run lists, as paths below $1 with "/", sorted.
listed() {
  local root
  root=$(native "$1")
  sed -n 's/^[0-9]*\t//p' "$work/last.out" | tr '\\' / | sed "s|^$(echo "$root" | tr '\\' / | sed 's/[.[\*^$|]/\\&/g')/*||" | sort
}

# ---- .gitignore, checked against git ------------------------------------------------------
if command -v git >/dev/null; then
  repo=$work/repo
  mkdir -p "$repo"
  git init -q "$repo"
  files=(
    a.txt a.log keep.log debug/a.txt debug/deep/b.txt
    src/a.txt src/build/o.txt src/gen/x.txt src/gen/keep.txt
    build/o.txt lib/build/o.txt node_modules/m/i.txt
    docs/a/b/c/n.tmp docs/n.tmp docs/readme.txt
    "hash#.txt" "#lead.txt" "sp ace.txt" "trail.txt"
    x/y/foo.txt x/foo.txt foo.txt
    src/sub/.gitignore-only.txt src/sub/local.txt src/sub/other.txt
    "中文/数据.txt" "中文/说明.md"
    data/file1.csv data/file2.csv data/fileA.csv
  )
  for f in "${files[@]}"; do
    mkdir -p "$repo/$(dirname "$f")"
    printf 'hello\n' >"$repo/$f"
  done
  cat >"$repo/.gitignore" <<'RULES'
# comments and blank lines say nothing

*.log
!keep.log
/build/
node_modules/
debug/**
docs/**/*.tmp
\#lead.txt
x/**/foo.txt
中文/*.md
data/file[0-9].csv
src/gen/*
!src/gen/keep.txt
RULES
  printf 'build\n' >"$repo/src/.gitignore"
  printf 'local.txt\n!/other.txt\n' >"$repo/src/sub/.gitignore"
  printf 'trail.txt   \n' >>"$repo/.gitignore"          # trailing spaces do not count
  mkdir -p "$repo/.git/info" && printf 'sp ace.txt\n' >"$repo/.git/info/exclude"
  # git's answer: what it would offer to add.
  git -C "$repo" -c core.quotepath=off ls-files --others --exclude-standard | grep -v '\.gitignore$' | sort >"$work/git.list"
  cli -n --list --gitignore "$(native "$repo")" '*.txt;*.log;*.md;*.csv;*.tmp' hello bye
  listed "$repo" >"$work/ours.list"
  check "gitignore: the same files as git (diff: ours vs git)" diff "$work/ours.list" "$work/git.list"
  check "gitignore: git leaves some of them" [ "$(wc -l <"$work/git.list")" -lt "${#files[@]}" ]
  check "gitignore: the folders left are counted by name" \
    grep -q 'folders (.gitignore: .*node_modules' "$work/last.err"
  # From a folder inside the repository: the rules above it hold as well.
  cli -n --list --gitignore "$(native "$repo/src")" '*.txt' hello bye
  listed "$repo/src" >"$work/ours.src"
  sed -n 's|^src/||p' "$work/git.list" | grep '\.txt$' >"$work/git.src"
  check "gitignore: from a subfolder, the repository's rules too" diff "$work/ours.src" "$work/git.src"
  # Without --gitignore every file is treated.
  cli -n --list "$(native "$repo")" '*.txt;*.log;*.md;*.csv;*.tmp' hello bye
  check "gitignore: off by default" [ "$(listed "$repo" | wc -l)" = "${#files[@]}" ]
else
  echo "skipped: .gitignore against git (git not installed)"
  skipped=$((skipped + 1))
fi

# .ignore says more than .gitignore in its folder; outside a repository the files still hold.
plain=$work/plain
mkdir -p "$plain/sub"
for f in a.txt b.txt sub/c.txt sub/d.txt; do printf 'hello\n' >"$plain/$f"; done
printf '*.txt\n' >"$plain/.gitignore"
printf '!b.txt\n!sub/\n' >"$plain/.ignore"
printf '!d.txt\n' >"$plain/sub/.gitignore"
cli -n --list --gitignore "$(native "$plain")" '*.txt' hello bye
check ".ignore over .gitignore, the deeper file over both" \
  [ "$(listed "$plain" | tr '\n' ,)" = "b.txt,sub/d.txt," ]

# ---- Size and date at their edges ---------------------------------------------------------
sized=$work/sized
mkdir -p "$sized"
for n in 1023 1024 1025; do head -c "$n" /dev/zero | tr '\0' x >"$sized/s$n.txt"; done
cli -n --list --min-size 1k --max-size 1024 "$(native "$sized")" '*.txt' x y
check "size: exactly at both limits is in, one byte past is out" \
  [ "$(listed "$sized" | tr '\n' ,)" = "s1024.txt," ]
check "size: the two left are counted" grep -q 'left by the rules: 2 files (size)' "$work/last.err"
# Past 4 GiB: a sparse file is told by its size, never read.
printf 'x' >"$sized/huge.txt" && truncate -s 5G "$sized/huge.txt"
# Size is asked first: a file then left by its date has passed --min-size (unread).
cli -n --list --min-size 4G --older 2000-01-01 "$(native "$sized")" 'huge.txt' x y
check "size: a 5 GiB file passes --min-size 4G" grep -q 'left by the rules: 1 file (date)$' "$work/last.err"
cli -n --list --max-size 4294967296 "$(native "$sized")" 'huge.txt' x y
check "size: a 5 GiB file is out at --max-size 4G" grep -q '1 file (size)' "$work/last.err"
rm -f "$sized/huge.txt"

dated=$work/dated
mkdir -p "$dated"
for f in at before after midnight; do printf 'x\n' >"$dated/$f.txt"; done
touch -d '2026-12-01 14:30:00' "$dated/at.txt"
touch -d '2026-12-01 14:29:59' "$dated/before.txt"
touch -d '2026-12-01 14:31:00' "$dated/after.txt"
touch -d '2026-12-01 00:00:00' "$dated/midnight.txt"
cli -n --list --newer '2026-12-01 14:30' "$(native "$dated")" '*.txt' x y
check "date: --newer takes the minute itself" [ "$(listed "$dated" | tr '\n' ,)" = "after.txt,at.txt," ]
cli -n --list --older '2026-12-01 14:30' "$(native "$dated")" '*.txt' x y
check "date: --older leaves it" [ "$(listed "$dated" | tr '\n' ,)" = "before.txt,midnight.txt," ]
cli -n --list --newer 2026-12-01 --older 2026-12-01T14:30 "$(native "$dated")" '*.txt' x y
check "date: a date alone is its midnight" [ "$(listed "$dated" | tr '\n' ,)" = "before.txt,midnight.txt," ]
check "date: the others counted" grep -q '2 files (date)' "$work/last.err"
touch -d '2 days ago' "$dated/at.txt"
touch -d '10 days ago' "$dated/before.txt"
touch -d '3 hours ago' "$dated/after.txt"
touch -d '30 days ago' "$dated/midnight.txt"
cli -n --list --newer 7d --older 1d "$(native "$dated")" '*.txt' x y
check "date: spans back from now" [ "$(listed "$dated" | tr '\n' ,)" = "at.txt," ]
for bad in "--newer 2026-02-30" "--older yesterday" "--newer 7x" "--min-size 5X" \
           "--max-size 99999999999999999999" "--min-size -1"; do
  # shellcheck disable=SC2086
  cli -n $bad "$(native "$dated")" '*.txt' x y
  check "refused: $bad (status 2)" [ "$(status_of_last)" = 2 ]
done

# ---- --keep-time, and undo gives every time back -------------------------------------------
timed=$work/timed
mkdir -p "$timed"
printf 'old\n' >"$timed/changed.txt"
printf 'nothing\n' >"$timed/same.txt"
touch -d '2020-01-02 03:04:05' "$timed/changed.txt" "$timed/same.txt"
stamp() { stat -c %Y "$1"; }
old=$(stamp "$timed/changed.txt")
inode_same=$(stat -c %i "$timed/same.txt")
cli --keep-time --backup "$(native "$timed")" '*.txt' old new
check "keep-time: the text replaced" [ "$(cat "$timed/changed.txt")" = new ]
check "keep-time: its modified time kept" [ "$(stamp "$timed/changed.txt")" = "$old" ]
check "keep-time: a file without a match not written" \
  [ "$(stat -c %i "$timed/same.txt")" = "$inode_same" -a "$(stamp "$timed/same.txt")" = "$old" ]
cli --undo
check "keep-time: undo puts the text back, with its time" \
  [ "$(cat "$timed/changed.txt")" = old -a "$(stamp "$timed/changed.txt")" = "$old" ]
cli --backup "$(native "$timed")" '*.txt' old new
check "without keep-time: a new time" [ "$(stamp "$timed/changed.txt")" != "$old" ]
cli --undo
check "without keep-time: undo gives the old time back" [ "$(stamp "$timed/changed.txt")" = "$old" ]

finish
