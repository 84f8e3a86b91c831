#!/usr/bin/env bash
# ChessBase import speed beside the PGN import of the same games: a benchmark corpus as PGN,
# the same games (players, comments, NAGs) written by the test-side writers as a classic
# and as a 2CB database, each imported by the program without and with database.db, best
# of three runs each, in one run of this script.
#
#   bench/cb_import.sh [GAMES] [BUILD_DIR]      (defaults: 100000, build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
games=${1:-100000}
build=${2:-$here/build}
work=$(mktemp -d /tmp/tavrik-cb-import-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

"$build/bench/bench_gen_corpus" "$games" 1 > "$work/corpus.pgn"
written=$("$build/bench/bench_cb_write" "$work/corpus.pgn" "$work")
echo "corpus: $games games ($written written as ChessBase), $(du -h "$work/corpus.pgn" | cut -f1) PGN," \
  "$(du -ch "$work"/classic/* | tail -1 | cut -f1) classic, $(du -ch "$work"/twocb/* | tail -1 | cut -f1) 2CB"

# The best Games/sec of three imports of $1 (further arguments go to the program).
rate() {
  local input=$1 best=0 r
  shift
  for _ in 1 2 3; do
    rm -rf "$work/out"
    r=$("$build/app/tavrik" "$input" "$@" 2>&1 | grep -E '^Games/sec:' | awk '{print $2}')
    best=$(echo "if ($r > $best) $r else $best" | bc)
  done
  echo "$best"
}

pgn_parse=$(rate "$work/corpus.pgn")
pgn_write=$(rate "$work/corpus.pgn" -o "$work/out")
echo "PGN import (.pgn):      ${pgn_parse} games/s parsing only, ${pgn_write} games/s into database.db"
for form in classic/Base.cbh twocb/Base.2cbh; do
  parse=$(rate "$work/$form")
  write=$(rate "$work/$form" -o "$work/out")
  printf "ChessBase (%s): %s games/s parsing only (%.2fx PGN), %s games/s into database.db (%.2fx PGN)\n" \
    "${form#*/}" "$parse" "$(echo "$parse / $pgn_parse" | bc -l)" "$write" "$(echo "$write / $pgn_write" | bc -l)"
done
