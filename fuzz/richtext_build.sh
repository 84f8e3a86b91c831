#!/usr/bin/env bash
# Builds the rich-text fuzz targets (style blob, whole conversion to djot) with clang's
# libFuzzer, ASan and UBSan, and writes their seeds with the test-side blob writer. Not part
# of the CMake build.
#   fuzz/richtext_build.sh [output-folder]
#   /tmp/rtfuzz/richtext_djot_fuzz -max_total_time=180 /tmp/rtfuzz/corpus/djot
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-/tmp/rtfuzz}
src=$here/core/src
mkdir -p "$out"
lib=("$src"/richtext/*.cpp "$src"/chessbase/text_decoding.cpp "$src"/chessbase/game_codes.cpp
     "$src"/chessbase/annotation_model.cpp
     "$src"/chessbase/classic/*.cpp "$src"/chess/*.cpp "$src"/game/*.cpp "$src"/notation/*.cpp
     "$src"/setup/*.cpp "$src"/text/*.cpp "$src"/io/*.cpp)
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$src")
for target in blob djot; do
  clang++ "${flags[@]}" "$here/fuzz/richtext_${target}_fuzz.cpp" "${lib[@]}" -o "$out/richtext_${target}_fuzz" &
done
wait
clang++ -std=c++20 -O1 -I"$src" -I"$here/tests" "$here/fuzz/richtext_seeds.cpp" \
  "$here"/tests/support/richtext/style_blob_writer.cpp "$here"/tests/support/chessbase/cba_writer.cpp \
  "$here"/tests/support/chessbase/classic_game_writer.cpp "${lib[@]}" -o "$out/richtext_seeds"
"$out/richtext_seeds" "$out/corpus"
echo "built in $out; seeds in $out/corpus/{blob,djot}"
