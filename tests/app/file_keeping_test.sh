#!/usr/bin/env bash
# What a rewrite keeps of a file besides its text, and the reason named for each file it has to
# leave, on real Linux objects: ACLs, extended attributes, file capabilities, set-user-ID bits
# with another owner, a sparse file; an immutable and an append-only file, a single-file bind
# mount, a folder the user may not write, a full tmpfs, a read-only mount, a file the user may
# not read. Native program only: a Windows program under Wine cannot see Linux attributes.
#
#   file_keeping_test.sh CLI
# Needs root (owners, chattr, mounts); a case whose object this machine cannot make is skipped
# and said so.
set -uo pipefail
cli=$1
work=$(mktemp -d /tmp/brennic-keeping-XXXXXX)
chmod 755 "$work"
mounts=()
cleanup() {
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
  chattr -R -i -a "$work" 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null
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
skip() {
  skipped=$((skipped + 1))
  echo "skipped: $1"
}
# The program runs from the work folder, so that an unprivileged user may start it too.
cp "$cli" "$work/brennic-cli"
chmod 755 "$work/brennic-cli"
run() {  # [as USER] folder pattern find replace
  local user=""
  if [ "$1" = as ]; then user=$2; shift 2; fi
  if [ -n "$user" ]; then
    runuser -u "$user" -- "$work/brennic-cli" "$@" >"$work/last.out" 2>"$work/last.err"
  else
    "$work/brennic-cli" "$@" >"$work/last.out" 2>"$work/last.err"
  fi
}
no_temporary_files() {
  [ -z "$(find "$1" -name '.brennic-*.tmp' -print -quit 2>/dev/null)" ]
}

# ---- Kept: one run over a tree of files that each hold something besides their text -------
kept="$work/kept"
mkdir -p "$kept"
printf 'old acl\n' >"$kept/acl.txt"
setfacl -m u:nobody:rw,g:nogroup:r "$kept/acl.txt"
printf 'old attribute\n' >"$kept/attribute.txt"
setfattr -n user.tag -v 'x y' "$kept/attribute.txt"
setfattr -n trusted.origin -v backup-7 "$kept/attribute.txt"
printf 'old setuid\n' >"$kept/setuid.txt"
chown 1000:1000 "$kept/setuid.txt"
chmod 6755 "$kept/setuid.txt"
# Capabilities go with a change of owner; they must come back after it.
printf 'old capability\n' >"$kept/capability.txt"
chown 1000:1000 "$kept/capability.txt"
setcap cap_net_raw+ep "$kept/capability.txt"
# A folder's default ACL must not give a file an ACL it did not have.
mkdir -p "$kept/inherits"
setfacl -d -m u:nobody:rwx "$kept/inherits"
printf 'old plain\n' >"$kept/inherits/plain.txt"
setfacl -b "$kept/inherits/plain.txt"
# Sparse: 256 MiB, text at the start and in the middle, holes everywhere else.
truncate -s 256M "$kept/sparse.txt"
printf 'old' | dd of="$kept/sparse.txt" conv=notrunc status=none
printf 'old' | dd of="$kept/sparse.txt" bs=1 seek=100000003 conv=notrunc status=none
sparse_used_before=$(du -k "$kept/sparse.txt" | cut -f1)
# Sparse without a match: written back (its time) but never filled in.
truncate -s 64M "$kept/sparse-unchanged.txt"
printf 'text' | dd of="$kept/sparse-unchanged.txt" bs=1 seek=$((64 * 1024 * 1024 - 100)) conv=notrunc status=none
touch -d '2020-01-01' "$kept/sparse-unchanged.txt"
unchanged_used_before=$(du -k "$kept/sparse-unchanged.txt" | cut -f1)
# A plain file without holes stays without them.
head -c 300000 /dev/zero >"$kept/zeros.txt"
printf 'old' >>"$kept/zeros.txt"
zeros_used_before=$(du -k "$kept/zeros.txt" | cut -f1)

acl_before=$(getfacl -c "$kept/acl.txt" 2>/dev/null)
run "$kept" '*.txt' old new
check "kept: summary" [ "$(tail -n 1 "$work/last.out")" = "替换完毕! 共搜索到文件 7 个; 替换成功 7 个文件;替换的地方达 8 个!" ]
check "kept: nothing named" [ ! -s "$work/last.err" ]
check "ACL: text replaced" [ "$(cat "$kept/acl.txt")" = "new acl" ]
check "ACL: kept" [ "$(getfacl -c "$kept/acl.txt" 2>/dev/null)" = "$acl_before" ]
check "user.* attribute: kept" [ "$(getfattr --only-values -n user.tag "$kept/attribute.txt" 2>/dev/null)" = 'x y' ]
check "trusted.* attribute: kept (root)" [ "$(getfattr --only-values -n trusted.origin "$kept/attribute.txt" 2>/dev/null)" = backup-7 ]
check "6755 with another owner: mode" [ "$(stat -c %a "$kept/setuid.txt")" = 6755 ]
check "6755 with another owner: owner" [ "$(stat -c %u:%g "$kept/setuid.txt")" = 1000:1000 ]
check "6755 with another owner: text" [ "$(cat "$kept/setuid.txt")" = "new setuid" ]
has_capability() { getcap "$1" | grep -q cap_net_raw; }
check "capability: kept after the owner" has_capability "$kept/capability.txt"
check "capability: owner" [ "$(stat -c %u:%g "$kept/capability.txt")" = 1000:1000 ]
check "no ACL from the folder's default" [ -z "$(getfacl -cs "$kept/inherits/plain.txt" 2>/dev/null)" ]
check "no ACL from the folder's default: text" [ "$(cat "$kept/inherits/plain.txt")" = "new plain" ]
sparse_used_after=$(du -k "$kept/sparse.txt" | cut -f1)
check "sparse: size exact" [ "$(stat -c %s "$kept/sparse.txt")" = $((256 * 1024 * 1024)) ]
check "sparse: disk use as before ($sparse_used_before KiB, now $sparse_used_after)" \
  [ "$sparse_used_after" -le $((sparse_used_before + 8)) ]
check "sparse: text at the start" [ "$(head -c 3 "$kept/sparse.txt")" = new ]
check "sparse: text in the middle" [ "$(dd if="$kept/sparse.txt" bs=1 skip=100000003 count=3 status=none)" = new ]
check "sparse: zeros elsewhere" [ "$(tr -d '\0' <"$kept/sparse.txt")" = newnew ]
check "sparse, unchanged: disk use as before" [ "$(du -k "$kept/sparse-unchanged.txt" | cut -f1)" -le "$unchanged_used_before" ]
check "sparse, unchanged: written back" [ "$(stat -c %Y "$kept/sparse-unchanged.txt")" -gt 1577836800 ]
check "sparse, unchanged: content" [ "$(tr -d '\0' <"$kept/sparse-unchanged.txt")" = text ]
check "no holes made in a file that had none" [ "$(du -k "$kept/zeros.txt" | cut -f1)" -ge "$zeros_used_before" ]
check "kept: no temporary file" no_temporary_files "$kept"

# An ordinary user's own set-user-ID file: a write by anyone but root clears the bit, so the
# mode must be given after the last write.
own="$work/own"
mkdir -p "$own"
printf 'old own\n' >"$own/own.txt"
chown -R nobody "$own"
chmod 4755 "$own/own.txt"
setfattr -n user.tag -v mine "$own/own.txt"
run as nobody "$own" '*.txt' old new
check "own 4755 file as its user: text" [ "$(cat "$own/own.txt")" = "new own" ]
check "own 4755 file as its user: mode" [ "$(stat -c %a "$own/own.txt")" = 4755 ]
check "own 4755 file as its user: attribute" [ "$(getfattr --only-values -n user.tag "$own/own.txt" 2>/dev/null)" = mine ]

# A file system without extended attributes (ramfs) is no failure.
mkdir -p "$work/ramfs"
if mount -t ramfs ramfs "$work/ramfs" 2>/dev/null; then
  mounts+=("$work/ramfs")
  printf 'old\n' >"$work/ramfs/r.txt"
  run "$work/ramfs" '*.txt' old new
  check "ramfs: replaced" [ "$(cat "$work/ramfs/r.txt")" = new ]
  check "ramfs: nothing named" [ ! -s "$work/last.err" ]
else
  skip "ramfs (no permission to mount)"
fi

# ---- Left: each file stays byte for byte, named with the step and the system's reason ------
# Each case makes one file f.txt in its own folder (and may mount, or run as another user);
# the run must leave it as it was and print exactly "<path>: <reason>".
case_immutable() { chattr +i "$1/f.txt" 2>/dev/null; }
case_append_only() { chattr +a "$1/f.txt" 2>/dev/null; }
case_bind_mount() {
  printf 'old text\n' >"$work/bind-source.txt"
  mount --bind "$work/bind-source.txt" "$1/f.txt" 2>/dev/null && mounts+=("$1/f.txt")
}
case_folder_not_writable() { chown nobody "$1/f.txt" && chmod 555 "$1"; }
case_not_readable() { chmod 000 "$1/f.txt"; }
# The capability is set after the owner: a change of owner clears it.
case_capability_as_user() { chown nobody "$1" "$1/f.txt" && setcap cap_net_raw+ep "$1/f.txt"; }
case_full_disk() {
  mount -t tmpfs -o size=64k tmpfs "$1" 2>/dev/null || return 1
  mounts+=("$1")
  { head -c 40000 /dev/zero | tr '\0' x; printf 'old text\n'; } >"$1/f.txt"
}
case_read_only_mount() {
  mount -t tmpfs -o size=1m tmpfs "$1" 2>/dev/null || return 1
  mounts+=("$1")
  printf 'old text\n' >"$1/f.txt"
  mount -o remount,ro "$1"
}
#      case                     user    reason
cases="immutable                -       could not put its new content in its place: Operation not permitted
append_only                     -       could not put its new content in its place: Operation not permitted
bind_mount                      -       could not put its new content in its place: Device or resource busy
folder_not_writable             nobody  cannot make a file in this folder: Permission denied
not_readable                    nobody  could not be opened: Permission denied
capability_as_user              nobody  its extended attribute security.capability cannot be kept: Operation not permitted
full_disk                       -       could not write its new content: No space left on device
read_only_mount                 -       cannot make a file in this folder: Read-only file system"
while read -r name user reason; do
  folder="$work/left/$name"
  mkdir -p "$folder"
  printf 'old text\n' >"$folder/f.txt"
  if ! "case_$name" "$folder"; then
    skip "$name (this machine cannot make it)"
    continue
  fi
  before=$(md5sum <"$folder/f.txt" 2>/dev/null || echo unreadable)
  if [ "$user" = - ]; then run "$folder" '*.txt' old new; else run as "$user" "$folder" '*.txt' old new; fi
  status=$?
  check "$name: exit status 3 (a file left)" [ "$status" = 3 ]
  check "$name: named" [ "$(cat "$work/last.err")" = "brennic-cli: $folder/f.txt: $reason" ]
  check "$name: byte for byte" [ "$(md5sum <"$folder/f.txt" 2>/dev/null || echo unreadable)" = "$before" ]
  check "$name: no temporary file" no_temporary_files "$folder"
done <<<"$cases"

# ---- Named: what the walk cannot treat is named with the system's reason, never passed over in
# silence: a folder the user may not list (everything in it is left, so the status is 3), links
# to nothing and a loop of links, a FIFO and a socket.
named="$work/named"
mkdir -p "$named/locked" "$named/open"
printf 'old\n' >"$named/locked/f.txt"
printf 'old\n' >"$named/open/g.txt"
ln -s nowhere "$named/dangling.txt"
ln -s loop-b.txt "$named/loop-a.txt"
ln -s loop-a.txt "$named/loop-b.txt"
mkfifo "$named/fifo.txt"
perl -MIO::Socket::UNIX -e 'IO::Socket::UNIX->new(Local => $ARGV[0], Listen => 1) or die' \
  "$named/socket.txt"
chown -R nobody "$named"
chmod 000 "$named/locked"
run as nobody "$named" '*.txt' old new
status=$?
check "named: exit status 3 (a folder left)" [ "$status" = 3 ]
expected="brennic-cli: $named/dangling.txt: a link that leads to no file: No such file or directory
brennic-cli: $named/fifo.txt: not a regular file
brennic-cli: $named/locked/: cannot list this folder: Permission denied
brennic-cli: $named/loop-a.txt: a link that leads to no file: Too many levels of symbolic links
brennic-cli: $named/loop-b.txt: a link that leads to no file: Too many levels of symbolic links
brennic-cli: $named/socket.txt: not a regular file"
check "named: each with its reason" [ "$(sort "$work/last.err")" = "$(sort <<<"$expected")" ]
check "named: the rest replaced" [ "$(cat "$named/open/g.txt")" = new ]
chmod 755 "$named/locked"
check "named: the locked file untouched" [ "$(cat "$named/locked/f.txt")" = old ]

# ---- The undo record: a run that can write it neither in the history nor in its own folder
# names the system's reason for each file
record="$work/record"
mkdir -p "$record"
printf 'old\n' >"$record/f.txt"
printf 'not a folder\n' >"$record/.brennic-undo"
BRENNIC_HISTORY="$record/.brennic-undo/history" run --backup "$record" '*.txt' old new
check "record: replaced all the same" [ "$(cat "$record/f.txt")" = new ]
check "record: named with the reason" [ "$(cat "$work/last.err")" = "brennic-cli: $record/f.txt: rewritten, but undo will not cover it: the undo record cannot be written: File exists" ]

echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
