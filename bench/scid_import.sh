#!/usr/bin/env bash
# SCID import speed: a benchmark corpus written as PGN, converted to a SCID 4 base by
# SCID's own interpreter, then imported by us from the .si4 and, when the program's PGN
# import is available, from the .pgn, each without and with a database written.
#
#   bench/scid_import.sh [GAMES] [BUILD_DIR]      (defaults: 100000, build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
games=${1:-100000}
build=${2:-$here/build}
work=$(mktemp -d /tmp/tavrik-scid-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

"$build/bench/bench_gen_corpus" "$games" 1 > "$work/corpus.pgn"
printf 'set b [sc_base create corpus]\nsc_base import $b corpus.pgn\nsc_base close $b\nexit 0\n' > "$work/make.tcl"
(cd "$work" && /usr/games/tkscid make.tcl > /dev/null)
echo "corpus: $games games, $(du -h "$work/corpus.pgn" | cut -f1) PGN, $(du -ch "$work"/corpus.s[ign]4 | tail -1 | cut -f1) SCID 4"

rate() {  # the Games/sec line of a summary
  grep -E '^Games/sec:' | awk '{print $2}'
}

scid_parse=$("$build/bench/bench_scid_import" "$work/corpus.si4" 2>&1 | rate)
scid_write=$("$build/bench/bench_scid_import" "$work/corpus.si4" "$work/out-scid" 2>&1 | rate)
echo "SCID import (.si4):  ${scid_parse} games/s parsing only, ${scid_write} games/s into database.db"

if pgn_summary=$("$build/app/tavrik" "$work/corpus.pgn" 2>&1) && [[ -n $(echo "$pgn_summary" | rate) ]]; then
  pgn_parse=$(echo "$pgn_summary" | rate)
  pgn_write=$("$build/app/tavrik" "$work/corpus.pgn" --output "$work/out-pgn" 2>&1 | rate)
  echo "PGN import (.pgn):   ${pgn_parse} games/s parsing only, ${pgn_write} games/s into database.db"
else
  echo "PGN import (.pgn):   not available in this build"
fi
