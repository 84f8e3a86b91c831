#!/usr/bin/env bash
# Builds the classic ChessBase game-decoder fuzz target with clang's libFuzzer, ASan and
# UBSan, and writes its seed corpus (every mode) with the test-side writer. Not part of the
# CMake build.
#   fuzz/build_chessbase_game.sh [output-folder]
#   /tmp/cbgame/chessbase_game_fuzz -max_total_time=120 /tmp/cbgame/corpus
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-/tmp/cbgame}
src=$here/core/src
mkdir -p "$out"
lib=("$src"/chessbase/text_decoding.cpp "$src"/chessbase/annotation_model.cpp "$src"/chessbase/game_codes.cpp
     "$src"/chessbase/classic/*.cpp "$src"/chess/*.cpp "$src"/game/*.cpp "$src"/notation/*.cpp
     "$src"/setup/*.cpp "$src"/text/*.cpp)
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$src" \
  "$here/fuzz/chessbase_game_fuzz.cpp" "${lib[@]}" -o "$out/chessbase_game_fuzz" &
clang++ -std=c++20 -O1 -I"$src" -I"$here/tests" "$here/fuzz/chessbase_game_seeds.cpp" \
  "$here"/tests/support/chessbase/classic_game_writer.cpp \
  "$here"/tests/support/chessbase/classic_database_writer.cpp "${lib[@]}" -o "$out/chessbase_game_seeds" &
wait
"$out/chessbase_game_seeds" "$out/corpus"
echo "built in $out; seeds in $out/corpus"
