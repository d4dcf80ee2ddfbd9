#!/usr/bin/env bash
# A nearly full disk, many times in a row: a 1 MiB tmpfs with room for one new file only, 16
# files that each need the room the one before them gives back. Every run must replace all 16.
# Not part of ctest (it mounts, loads the processor and takes a while); run it by hand after
# touching the write path, the swap or the closing of replaced originals.
#
#   full_disk_stress.sh CLI [RUNS] [LOADERS]
#     CLI ending in .exe runs under Wine; LOADERS busy processes keep the processor loaded
#     (default: one per core).
set -uo pipefail
cli=$1
runs=${2:-200}
loaders=${3:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/brennic-stress-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  umount "$work/full" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/full"
if ! mount -t tmpfs -o size=1m tmpfs "$work/full" 2>/dev/null; then
  echo "skipped: no permission to mount a tmpfs"
  exit 0
fi
folder=$work/full
[[ $cli == *.exe ]] && folder=$(winepath -w "$work/full" 2>/dev/null)

for _ in $(seq 1 "$loaders"); do
  (while :; do :; done) &
  pids+=($!)
done

failed=0
for run in $(seq 1 "$runs"); do
  rm -f "$work"/full/*
  for i in $(seq 1 16); do
    { head -c 60000 /dev/zero | tr '\0' 'y'; printf 'old'; } >"$work/full/f$i.txt"
  done
  if [[ $cli == *.exe ]]; then
    "$here/../../cmake/wine-run.sh" "$cli" "$folder" '*.txt' old new >"$work/out" 2>"$work/err"
  else
    "$cli" "$folder" '*.txt' old new >"$work/out" 2>"$work/err"
  fi
  status=$?
  replaced=$(grep -l 'new$' "$work"/full/f*.txt | wc -l)
  leftovers=$(find "$work/full" -name '*brennic-*.tmp' | wc -l)
  if [ "$status" != 0 ] || [ "$replaced" != 16 ] || [ "$leftovers" != 0 ]; then
    failed=$((failed + 1))
    echo "run $run: exit $status, $replaced of 16 replaced, $leftovers temporary files"
    tr -d '\r' <"$work/err" | sed 's/^/  /'
  fi
done
echo "$((runs - failed)) passed, $failed failed"
[ "$failed" = 0 ]
