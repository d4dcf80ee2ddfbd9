#!/usr/bin/env bash
# --names on real Linux objects: a link is renamed itself, never its target; an item the
# system will not rename (immutable, append-only, a mount point, a folder the user may not
# write, a read-only mount) keeps its name and is named with the system's reason; a run with
# --backup is undone. Native program only.
#
#   names_linux_test.sh CLI
# Needs root (chattr, mounts, another user); a case whose object this machine cannot make is
# skipped and said so.
set -uo pipefail
cli=$1
work=$(mktemp -d /tmp/brennic-names-XXXXXX)
chmod 755 "$work"
mounts=()
cleanup() {
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
  chattr -R -i -a "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
passed=0
failed=0
skipped=0
check() {  # description, then a command that must succeed
  local what=$1; shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $what"
    sed 's/^/  its errors: /' "$work/last.err" 2>/dev/null
  fi
}
cp "$cli" "$work/brennic-cli"
chmod 755 "$work/brennic-cli"
run() {  # [as USER] arguments...
  local user=""
  if [ "$1" = as ]; then user=$2; shift 2; fi
  if [ -n "$user" ]; then
    runuser -u "$user" -- "$work/brennic-cli" "$@" >"$work/last.out" 2>"$work/last.err"
  else
    "$work/brennic-cli" "$@" >"$work/last.out" 2>"$work/last.err"
  fi
}

# ---- A link is renamed, its target keeps its name; undo puts the link's name back ---------
tree="$work/links"
mkdir -p "$tree/sub" "$work/outside"
printf 'old\n' >"$work/outside/old-target.txt"
ln -s "$work/outside/old-target.txt" "$tree/old-link.txt"
ln -s "$work/outside" "$tree/old-folder-link"
printf 'old\n' >"$tree/sub/old.txt"
run --backup --names "$tree" '*.txt' old new
check "links: exit status 0" [ $? = 0 ]
check "links: the link renamed" [ -L "$tree/new-link.txt" -a ! -e "$tree/old-link.txt" ]
check "links: its target keeps its name, gets the text" \
  [ "$(cat "$work/outside/old-target.txt")" = new ]
check "links: a link to a folder is not entered, not renamed" [ -L "$tree/old-folder-link" ]
check "links: file and folder renamed" [ "$(cat "$tree/sub/new.txt")" = new ]
run --undo "$tree"
check "links: undo gives the names back" [ -L "$tree/old-link.txt" -a -f "$tree/sub/old.txt" ]
check "links: undo puts the content back" [ "$(cat "$work/outside/old-target.txt")" = old ]

# ---- Links to what the run renames: a relative link inside the run follows its target, undo
# gives it its old text back; an absolute one is named, never left dangling in silence ---------
tree="$work/follow"
mkdir -p "$tree/old-dir" "$tree/links"
printf 'old\n' >"$tree/old-dir/old-file.txt"
ln -s ../old-dir/old-file.txt "$tree/links/relative.lnk"
ln -s old-dir "$tree/dir-link"
ln -s "$tree/old-dir/old-file.txt" "$tree/links/absolute.lnk"
run -n --names "$tree" '*.txt' old new
check "follow: a dry run names what it would do" \
  grep -q "^brennic-cli: $tree/links/relative.lnk: a link to an item this run renamed: it now points at ../new-dir/new-file.txt$" "$work/last.err"
check "follow: a dry run changes no link" [ "$(readlink "$tree/links/relative.lnk")" = ../old-dir/old-file.txt ]
run --backup --names "$tree" '*.txt' old new
check "follow: exit status 3 (a link left dangling)" [ $? = 3 ]
check "follow: the relative link follows" [ "$(readlink "$tree/links/relative.lnk")" = ../new-dir/new-file.txt ]
check "follow: it reads the file" [ "$(cat "$tree/links/relative.lnk")" = new ]
check "follow: a link to the folder follows" [ "$(readlink "$tree/dir-link")" = new-dir ]
check "follow: the absolute link named" \
  grep -q "^brennic-cli: $tree/links/absolute.lnk: a link to an item this run renamed: it leads to nothing now (its text: $tree/old-dir/old-file.txt)$" "$work/last.err"
check "follow: no other line" [ "$(grep -vc '^renamed \|: a link to an item this run renamed: \|of the history; brennic-cli --undo' "$work/last.err")" = 0 ]
run --undo "$tree"
check "follow: undo exit status 0" [ $? = 0 ]
check "follow: undo gives the old text back" [ "$(readlink "$tree/links/relative.lnk")" = ../old-dir/old-file.txt ]
check "follow: undo, the folder link too" [ "$(readlink "$tree/dir-link")" = old-dir ]
check "follow: undo, the file back" [ "$(cat "$tree/links/relative.lnk")" = old ]

# ---- Items the system will not rename: each keeps its name, named with the reason ----------
case_immutable() { chattr +i "$1/old.txt" 2>/dev/null; }
case_append_only() { chattr +a "$1/old.txt" 2>/dev/null; }
case_mount_point() {
  mount --bind "$1/old.txt" "$1/old.txt" 2>/dev/null && mounts+=("$1/old.txt")
}
case_folder_not_writable() { chmod 555 "$1"; }
case_read_only_mount() {
  mount -t tmpfs -o size=1M tmpfs "$1" 2>/dev/null || return 1
  mounts+=("$1")
  printf 'old\n' >"$1/old.txt"
  mount -o remount,ro "$1"
}
#      case                     user    reason
cases="immutable                -       Operation not permitted
append_only                     -       Operation not permitted
mount_point                     -       Device or resource busy
folder_not_writable             nobody  Permission denied
read_only_mount                 -       Read-only file system"
while read -r name user reason; do
  folder="$work/left/$name"
  mkdir -p "$folder"
  printf 'old\n' >"$folder/old.txt"
  if ! "case_$name" "$folder"; then
    skipped=$((skipped + 1))
    echo "skipped: $name (this machine cannot make it)"
    continue
  fi
  # A find text that is in the name only: the rename is all the run tries. Without the
  # history (nobody may not write root's, nor the folder): what the system says of the rename.
  if [ "$user" = - ]; then run --no-backup --names "$folder" '*.txt' old.txt new.txt; else
    run as "$user" --no-backup --names "$folder" '*.txt' old.txt new.txt; fi
  status=$?
  check "$name: exit status 3" [ "$status" = 3 ]
  check "$name: named" [ "$(grep -v '^renamed ' "$work/last.err")" = \
    "brennic-cli: $folder/old.txt: keeps its name: could not be renamed: $reason" ]
  check "$name: keeps its name" [ -e "$folder/old.txt" -a ! -e "$folder/new.txt" ]
done <<<"$cases"

echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
