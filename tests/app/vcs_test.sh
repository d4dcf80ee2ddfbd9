#!/usr/bin/env bash
# A "*.*" run over real working copies: a Subversion checkout and a Git repository with a
# work tree stay whole (svn status, git status and git fsck answer without error) and only
# the user's own files change. Natively, and the .exe under Wine on the same Linux folders.
#
#   vcs_test.sh CLI          (CLI ending in .exe runs under Wine)
set -uo pipefail
cli=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/brennic-vcs-XXXXXX)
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
    sed 's/^/  run: /' "$work/last.err" 2>/dev/null
  fi
}

run() {  # folder pattern find replace
  if [[ $cli == *.exe ]]; then
    "$here/../../cmake/wine-run.sh" "$cli" "$(winepath -w "$1" 2>/dev/null)" "$2" "$3" "$4" \
      >"$work/last.out" 2>"$work/last.err"
  else
    "$cli" "$1" "$2" "$3" "$4" >"$work/last.out" 2>"$work/last.err"
  fi
}

if command -v svn >/dev/null && command -v svnadmin >/dev/null; then
  svnadmin create "$work/repo"
  svn checkout -q "file://$work/repo" "$work/wc"
  mkdir -p "$work/wc/site"
  printf 'hello old\n' >"$work/wc/site/index.html"
  printf 'old\n' >"$work/wc/notes.txt"
  svn add -q "$work/wc/site" "$work/wc/notes.txt"
  svn commit -q -m "first" "$work/wc"
  # The working copy's database and pristine copies hold "old" as well.
  check "svn: the database holds the text" grep -rqa old "$work/wc/.svn"
  cp -a "$work/wc/.svn" "$work/svn-before"
  run "$work/wc" '*.*' old new
  check "svn: the run ended well" [ $? = 0 ]
  check "svn: .svn untouched" diff -r "$work/svn-before" "$work/wc/.svn"
  check "svn: status answers" svn status "$work/wc" >"$work/status" 2>"$work/status.err"
  check "svn: no error" [ ! -s "$work/status.err" ]
  check "svn: both files modified" [ "$(grep -c '^M' "$work/status")" = 2 ]
  check "svn: the user's file replaced" grep -q 'hello new' "$work/wc/site/index.html"
else
  echo "skipped: svn (not installed)"
fi

git init -q "$work/git"
printf 'old\n' >"$work/git/a.txt"
git -C "$work/git" add a.txt
git -C "$work/git" -c user.name=t -c user.email=t@t commit -q -m "old old old"
git -C "$work/git" worktree add -q "$work/git/tree" 2>/dev/null
cp -a "$work/git/.git" "$work/git-before"
cp "$work/git/tree/.git" "$work/gitfile-before"
run "$work/git" '*.*' old new
check "git: the run ended well" [ $? = 0 ]
check "git: .git untouched" diff -r "$work/git-before" "$work/git/.git"
check "git: the work tree's .git file untouched" cmp -s "$work/gitfile-before" "$work/git/tree/.git"
check "git: fsck" git -C "$work/git" fsck --no-progress --strict
check "git: status of the work tree" git -C "$work/git/tree" status --porcelain >/dev/null
check "git: files replaced" grep -q new "$work/git/a.txt"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
