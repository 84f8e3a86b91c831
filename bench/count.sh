#!/usr/bin/env bash
# Speed of `tavrik count` and `tavrik estimate` on a generated PGN corpus, next to
# `grep -c` of the Event lines as the floor of reading the same bytes line by line.
# Usage: bench/count.sh [build-dir] [games]   (defaults: build, 200000)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
games=${2:-200000}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$build/bench/bench_gen_corpus" "$games" 7 > "$tmp/corpus.pgn"
bytes=$(stat -c %s "$tmp/corpus.pgn")

now() { date +%s.%N; }
run() {
  local label=$1; shift
  local t0 t1 out
  t0=$(now); out=$("$@"); t1=$(now)
  awk -v l="$label" -v o="$out" -v a="$t0" -v b="$t1" -v n="$bytes" \
    'BEGIN { s = b - a; printf "%-10s %8.3f s %8.1f MB/s  %s\n", l, s, n / s / 1e6, o }'
}

echo "corpus: $games games, $bytes bytes"
run count "$build/app/tavrik" count "$tmp/corpus.pgn"
run estimate "$build/app/tavrik" estimate "$tmp/corpus.pgn"
run grep grep -c '^\[Event ' "$tmp/corpus.pgn"
