#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan, UBSan) into build-fuzz/ (or $FUZZ_BUILD_DIR),
# writes their seed corpora from the tree's fixtures and runs each target for the given
# seconds (0: only replays the seeds). Findings land in the build folder as crash-* files.
#   fuzz/run.sh [seconds] [target...]      (defaults: 60, every target)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$here/build-fuzz}
seconds=${1:-60}
shift || true

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTAVRIK_FUZZ=ON -DTAVRIK_TESTS=OFF -DTAVRIK_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz -j"$(nproc)"

# Seeds: the first byte picks the reader (SCID) or the read size (PGN); the rest is a file.
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds/scid_fuzz" "$seeds/pgn_import_fuzz"
scid=$here/tests/data/scid
{ printf '\x00'; cat "$scid/games.sg4"; } > "$seeds/scid_fuzz/sg4-all"
{ printf '\x01'; cat "$scid/games.sg4"; } > "$seeds/scid_fuzz/sg5-all"
{ printf '\x02'; cat "$scid/games.sn4"; } > "$seeds/scid_fuzz/sn4"
{ printf '\x04'; cat "$scid/games.si4"; } > "$seeds/scid_fuzz/si4"
# One game a seed (small inputs run fast), each read in pieces of another size.
awk -v dir="$seeds/pgn_import_fuzz" '
  /^\[Event / { if (f) close(f); n++; f = sprintf("%s/game-%03d", dir, n); printf "%c", 48 + n % 7 > f }
  n { print > f }' "$here/samples/classics.pgn" "$here/tests/data/scid/games.pgn" \
  "$here/tests/data/polyglot/random_games.pgn"

"$build/fuzz/chessbase_seeds" "$seeds/chessbase" >/dev/null
for kind in text entity guiding_text cba; do
  mv "$seeds/chessbase/$kind" "$seeds/chessbase_${kind}_fuzz"
done
"$build/fuzz/chessbase_game_seeds" "$seeds/chessbase_game_fuzz" >/dev/null
"$build/fuzz/richtext_seeds" "$seeds/richtext" >/dev/null
for kind in blob djot; do
  mv "$seeds/richtext/$kind" "$seeds/richtext_${kind}_fuzz"
done

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$here"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t
  mkdir -p "$corpus"
  echo "== $t (${seconds}s)"
  if [ "$seconds" = 0 ]; then
    mkdir -p "$seeds/$t"
    "$build/fuzz/$t" -runs=0 "$seeds/$t"
  else
    mkdir -p "$seeds/$t"
    (cd "$build" && "$build/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 "$corpus" "$seeds/$t")
  fi
done
