#!/usr/bin/env bash
# Builds the 2CB fuzz target with clang's libFuzzer, ASan and UBSan, and a small seed
# corpus of well-formed records. Not part of the CMake build.
#   fuzz/twocb_build.sh [output-binary] [corpus-folder]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-/tmp/twocb_fuzz}
corpus=${2:-/tmp/twocb_corpus}
src=$here/core/src
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src" "$here/fuzz/twocb_fuzz.cpp" \
  "$src"/chessbase/twocb/*.cpp "$src"/chessbase/annotation_model.cpp "$src"/chessbase/game_codes.cpp "$src"/chessbase/text_decoding.cpp \
  "$src"/setup/*.cpp "$src"/chess/*.cpp "$src"/notation/*.cpp "$src"/text/*.cpp -o "$out"
mkdir -p "$corpus"
# Seeds: a short game with a variation, an annotation record, a text record, a name file.
printf '\x00\x01\x00\xfc\xff\xad\xad\xfd\xff\xc9\x8f\xff\xff\x1e\xae\xff\xff' > "$corpus/game"
printf '\x00\x02\x00\xfb\xff\x02\x04\xfc\xff\xff\xff' > "$corpus/game960"
printf '\x01\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00\x16\x00\x70\x17\x00\x00\x03\x00\x01\x00\x00\xff\xff\xff\x7f' > "$corpus/annotations"
printf '\x02\x00\x10\x05\x00\x0d\x00\x00\x00\x01\x00\x00\x00\x2a\x00\x00\x00\x01\x00\x00\x00x' > "$corpus/text"
{ printf '\x03\x00\x00\x00\x80\x00\x00\x00\x06'; for i in 0 1 2 3 4 5; do printf '\x00\x00\x00\x10\x00\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00'; done; } > "$corpus/lid"
echo "built $out; seeds in $corpus"
