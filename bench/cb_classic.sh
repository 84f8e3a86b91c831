#!/usr/bin/env bash
# Classic ChessBase decoding beside the PGN reader: a benchmark corpus written as PGN, the
# same games written by the test-side writer as a classic database (one-byte mode 0 and
# two-byte mode 1), timed in one run.
#
#   bench/cb_classic.sh [GAMES] [BUILD_DIR]      (defaults: 100000, build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
games=${1:-100000}
build=${2:-$here/build}
work=$(mktemp -d /tmp/tavrik-cb-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_gen_corpus" "$games" 1 > "$work/corpus.pgn"
echo "corpus: $games games, $(du -h "$work/corpus.pgn" | cut -f1) PGN"
"$build/bench/bench_cb_classic_decode" "$work/corpus.pgn" 0 1
