#!/usr/bin/env bash
# Under Wine: the longest time the main and the results window leave a message unanswered
# while a preview fills, on the 20,000 small files and the dense 64 MiB corpus (a million
# changes). Needs a display (xvfb-run gives one).
#
#   bash bench/responsiveness.sh [WORKDIR]     (default: build/bench/corpora)
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-build/bench/corpora}
mkdir -p "$work"
work=$(cd "$work" && pwd)
source bench/corpora.sh
make_corpora
source scripts/wine-env.sh
cmake --preset windows >/dev/null
cmake --build --preset windows >/dev/null
for corpus in small dense; do
  echo "== $corpus"
  wine build/windows/bench/responsiveness.exe "$(winepath -w build/windows/bin/brennic.exe)" \
    "$(winepath -w "$work/$corpus.pristine")" needle NEEDLE
done
