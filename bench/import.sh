#!/usr/bin/env bash
# Speed and peak memory of the PGN import on a generated (or given) corpus:
#   1. the full import into a fresh output folder (parse, build, write database.db),
#   2. the same input without --output (parse and build only; batches are dropped),
#   3. pgn-extract -s -o /dev/null on the same file, as a legality-checking peer,
#   4. SCID's own import of the same file (tkscid: sc_base create + sc_base import), the
#      import's main peer, and our import of the SCID base it wrote.
# Usage: bench/import.sh [build-dir] [games | corpus.pgn]   (defaults: build, 100000)
# A generated corpus is kept in $TAVRIK_BENCH_CACHE (default /tmp) for the next run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
what=${2:-100000}
tavrik=$build/app/tavrik
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if [[ -f $what ]]; then
  corpus=$what
else
  cache=${TAVRIK_BENCH_CACHE:-/tmp}
  corpus=$cache/tavrik-bench-corpus-$what.pgn
  if [[ ! -s $corpus ]]; then
    "$build/bench/bench_gen_corpus" "$what" 1 > "$corpus.part"
    mv "$corpus.part" "$corpus"
  fi
fi
bytes=$(stat -c %s "$corpus")
games=$(grep -c '^\[Event ' "$corpus" || true)
# Read it once so every run starts from the page cache.
cat "$corpus" > /dev/null

# run LABEL COMMAND...: wall time and peak RSS from GNU time.
run() {
  local label=$1; shift
  /usr/bin/time -v -o "$tmp/time" "$@" > "$tmp/out" 2> "$tmp/err" || {
    echo "$label failed:"; cat "$tmp/err"; return 1; }
  awk -v l="$label" -v n="$bytes" -v g="$games" '
    /Elapsed \(wall clock\)/ { t = $NF; k = split(t, p, ":"); s = 0;
                               for (i = 1; i <= k; i++) s = s * 60 + p[i] }
    /Maximum resident set size/ { rss = $NF }
    /User time/ { u = $NF } /System time/ { y = $NF }
    END { printf "%-12s %7.2f s  %9.0f games/s  %7.1f MB/s  peak RSS %6.0f MB  (user %.2f s, sys %.2f s)\n",
                 l, s, g / s, n / s / 1e6, rss / 1024, u, y; print s > "/dev/stderr" }' \
    "$tmp/time" 2> "$tmp/secs"
}

echo "corpus: $corpus, $games games, $bytes bytes"
run import "$tavrik" "$corpus" --output "$tmp/db"
ours=$(cat "$tmp/secs")
run no-output "$tavrik" "$corpus"
if [[ -x /usr/games/pgn-extract ]]; then
  run pgn-extract /usr/games/pgn-extract -s -o /dev/null "$corpus"
  theirs=$(cat "$tmp/secs")
  awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "import vs pgn-extract: %.2fx its games/s\n", b / a }'
else
  echo "pgn-extract: not installed (Debian package pgn-extract)"
fi
if [[ -x /usr/games/tkscid ]]; then
  printf 'set b [sc_base create %s]\nsc_base import $b %s\nsc_base close $b\nexit 0\n' "$tmp/scid" "$corpus" > "$tmp/import.tcl"
  run tkscid /usr/games/tkscid "$tmp/import.tcl"
  scid=$(cat "$tmp/secs")
  awk -v a="$ours" -v b="$scid" 'BEGIN { printf "import vs tkscid import: %.2fx its games/s\n", b / a }'
  run scid-import "$tavrik" "$tmp/scid.si4" --output "$tmp/scid-db"
  from_scid=$(cat "$tmp/secs")
  awk -v a="$ours" -v b="$from_scid" 'BEGIN { printf "SCID import vs PGN import: %.2fx its games/s\n", a / b }'
else
  echo "tkscid: not installed (Debian package scid)"
fi
