#!/usr/bin/env bash
# The .deb of the native build: made by the package target, it installs with dpkg, the
# program and its man page work from where it put them, and dpkg -r takes it all away.
# Needs root (CI is); skipped otherwise, and when a brennic-cli is installed already.
#
#   deb_test.sh BUILD_DIR
set -uo pipefail
build=$1
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/brennic-cli_${version}_amd64.deb"
work=$(mktemp -d /tmp/brennic-deb-XXXXXX)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
check() {
  local what=$1; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $what"; fi
}

if [ "$(id -u)" != 0 ] || ! command -v dpkg >/dev/null; then
  echo "skipped: installing a package needs root and dpkg"
  echo "0 passed, 0 failed, 1 skipped"
  exit 0
fi
if dpkg -s brennic-cli >/dev/null 2>&1; then
  echo "skipped: brennic-cli is installed on this machine already; not touched"
  echo "0 passed, 0 failed, 1 skipped"
  exit 0
fi

rm -f "$deb"
cmake --build "$build" --target package >"$work/package.log" 2>&1
check "the package target makes $deb" test -f "$deb"
check "dpkg -i installs it" dpkg -i "$deb" >"$work/dpkg.log" 2>&1
check "the program is in /usr/bin" test -x /usr/bin/brennic-cli
check "--version" [ "$(/usr/bin/brennic-cli --version)" = "brennic-cli $version" ]
check "the licence" test -f /usr/share/doc/brennic-cli/copyright
check "the man page" test -f /usr/share/man/man1/brennic-cli.1.gz
man -l /usr/share/man/man1/brennic-cli.1.gz >"$work/man.txt" 2>/dev/null
check "man shows the usage" grep -q 'brennic-cli \[options\] FOLDER PATTERN FIND REPLACE' "$work/man.txt"
check "man shows the options" grep -q -- '--only-changed' "$work/man.txt"
mkdir -p "$work/tree"
printf 'old' >"$work/tree/a.txt"
/usr/bin/brennic-cli "$work/tree" '*.txt' old new >/dev/null
check "the installed program rewrites a file" [ "$(cat "$work/tree/a.txt")" = new ]
check "dpkg -r removes it" dpkg -r brennic-cli >>"$work/dpkg.log" 2>&1
check "nothing of it is left" test ! -e /usr/bin/brennic-cli -a ! -e /usr/share/man/man1/brennic-cli.1.gz -a ! -e /usr/share/doc/brennic-cli

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
