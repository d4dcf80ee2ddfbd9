#!/usr/bin/env bash
# Builds PCRE2 for the Windows build from Debian's own source package, with the MinGW-w64
# cross compiler: static, 8- and 16-bit libraries, Unicode and JIT. Nothing of PCRE2 enters
# the repository; the result goes to $BRENNIC_PCRE2_MINGW (default /opt/brennic/pcre2-mingw),
# where the windows preset looks for it. Safe to run again: a finished build is kept.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
prefix=${BRENNIC_PCRE2_MINGW:-/opt/brennic/pcre2-mingw}
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

# The version of the native library (libpcre2-dev), so both builds match the same PCRE2.
want=$(dpkg-query -W -f='${Version}' libpcre2-dev 2>/dev/null || true)
upstream=${want%%-*}
if [ -f "$prefix/lib/libpcre2-16.a" ] && [ "$(cat "$prefix/VERSION" 2>/dev/null)" = "$upstream" ]; then
  echo "== PCRE2 $upstream for MinGW is in $prefix"
  exit 0
fi
[ -n "$upstream" ] || { echo "libpcre2-dev is not installed" >&2; exit 1; }

# A deb-src entry made from this machine's own Debian sources (same mirrors, same suites),
# so that apt-get source can fetch the package; no host name is written by us.
sources=/etc/apt/sources.list.d/debian.sources
srcfile=/etc/apt/sources.list.d/brennic-deb-src.sources
if [ ! -f "$srcfile" ]; then
  if [ -f "$sources" ]; then
    sed -e 's/^Types: deb$/Types: deb-src/' "$sources" | $SUDO tee "$srcfile" >/dev/null
  else
    grep -h '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' |
      $SUDO tee /etc/apt/sources.list.d/brennic-deb-src.list >/dev/null
  fi
  $SUDO apt-get update -q
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The exact Debian version when its source is to be had, else another Debian version of the
# same upstream release (a security update's source is not always on the mirror).
fetched=""
for version in "$want" $(apt-cache showsrc pcre2 | sed -n 's/^Version: //p' | sort -ru); do
  [ "${version%%-*}" = "$upstream" ] || continue
  rm -f ./*.dsc ./*.tar.* ./*.diff.gz ./*.debian.*
  if apt-get source -q --download-only "pcre2=$version" >/dev/null 2>&1; then
    fetched=$version
    break
  fi
done
[ -n "$fetched" ] || { echo "no Debian source of PCRE2 $upstream could be fetched" >&2; exit 1; }
dsc=$(ls ./*.dsc)
got=$(sed -n 's/^Version: //p' "$dsc")
[ "${got%%-*}" = "$upstream" ] || { echo "PCRE2 source $got does not match $want" >&2; exit 1; }
dpkg-source -x "$dsc" src >/dev/null
echo "== building PCRE2 $got (Debian source) for MinGW into $prefix"
cmake -S src -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR= -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON \
  -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=ON -DPCRE2_SUPPORT_JIT=ON \
  -DPCRE2_SUPPORT_UNICODE=ON -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF \
  -DPCRE2_SHOW_REPORT=OFF -DCMAKE_INSTALL_PREFIX="$work/install" >/dev/null
cmake --build build >/dev/null
cmake --install build >/dev/null
echo "$upstream" >"$work/install/VERSION"
echo "$got" >"$work/install/DEBIAN_VERSION"
$SUDO rm -rf "$prefix"
$SUDO mkdir -p "$(dirname "$prefix")"
$SUDO cp -r "$work/install" "$prefix"
