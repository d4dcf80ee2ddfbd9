# The pieces every shell test of brennic-cli shares; sourced after setting cli (the program,
# an .exe runs under Wine), here (this folder), work (a fresh folder) and history (the
# history folder the runs use).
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
    echo "  last run: $(cat "$work/last.run" 2>/dev/null)"
    sed 's/^/  its output: /' "$work/last.out" 2>/dev/null
    sed 's/^/  its errors: /' "$work/last.err" 2>/dev/null
  fi
}

native() {  # a Linux path as the program takes it
  if [[ $cli != *.exe ]]; then echo "$1"; return; fi
  # winepath answers nothing now and then under load: asked again, never taken empty (an empty
  # BRENNIC_HISTORY would send a run to the user's own history).
  local path="" try
  for try in 1 2 3 4 5; do
    path=$(winepath -w "$1" 2>/dev/null) && [ -n "$path" ] && break
    sleep 1
  done
  [ -n "$path" ] || echo "winepath gave no path for $1" >&2
  echo "$path"
}

# Runs the program with its arguments (Linux paths given as native ones by the caller), the
# history in $history; its exit status in $work/last.run, its output in last.out and last.err
# (UTF-8, without carriage returns).
cli() {
  local status
  echo "$*" >"$work/last.run"
  if [[ $cli == *.exe ]]; then
    local store
    store=$(native "$history")
    if [ -z "$store" ]; then
      echo "exit 99 (no Windows path for the history folder)" >>"$work/last.run"
      return 99
    fi
    BRENNIC_HISTORY=$store "$here/../../cmake/wine-run.sh" "$cli" "$@" \
      >"$work/last.raw" 2>"$work/last.rawerr"
    status=$?
    tr -d '\r' <"$work/last.raw" | iconv -f GBK -t UTF-8 >"$work/last.out"
    tr -d '\r' <"$work/last.rawerr" | iconv -f GBK -t UTF-8 >"$work/last.err"
  else
    BRENNIC_HISTORY=$history "$cli" "$@" >"$work/last.out" 2>"$work/last.err"
    status=$?
  fi
  echo "exit $status" >>"$work/last.run"
  return $status
}
status_of_last() { sed -n 's/^exit //p' "$work/last.run"; }

# The last line of every test: the counts, and the status.
finish() {
  echo "$passed passed, $failed failed, $skipped skipped"
  [ "$failed" -eq 0 ]
}
