#!/usr/bin/env bash
# Builds the ChessBase fuzz targets (text decoding, name files, guiding texts, .cba) with
# clang's libFuzzer, ASan and UBSan, and writes their seed corpora with the test writers.
# Not part of the CMake build.
#   fuzz/build_chessbase.sh [output-folder]
#   /tmp/cbfuzz/chessbase_cba_fuzz -max_total_time=120 /tmp/cbfuzz/corpus/cba
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-/tmp/cbfuzz}
src=$here/core/src
mkdir -p "$out"
lib=("$src"/chessbase/text_decoding.cpp "$src"/chessbase/annotation_model.cpp "$src"/chessbase/game_codes.cpp
     "$src"/chessbase/classic/*.cpp "$src"/chess/*.cpp "$src"/game/*.cpp "$src"/notation/*.cpp
     "$src"/setup/*.cpp "$src"/text/*.cpp)
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$src")
for target in text entity guiding_text cba; do
  clang++ "${flags[@]}" "$here/fuzz/chessbase_${target}_fuzz.cpp" "${lib[@]}" -o "$out/chessbase_${target}_fuzz" &
done
wait
clang++ -std=c++20 -O1 -I"$src" -I"$here/tests" "$here/fuzz/chessbase_seeds.cpp" \
  "$here"/tests/support/chessbase/cba_writer.cpp "$here"/tests/support/chessbase/classic_game_writer.cpp \
  "$here"/tests/support/chessbase/entity_file_writer.cpp "$here"/tests/support/chessbase/guiding_text_writer.cpp \
  "${lib[@]}" -o "$out/chessbase_seeds"
"$out/chessbase_seeds" "$out/corpus"
echo "built in $out; seeds in $out/corpus/{text,entity,guiding_text,cba}"
