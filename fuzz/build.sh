#!/usr/bin/env bash
# Builds the SCID fuzz target with clang's libFuzzer, ASan and UBSan, and a seed corpus
# from the SCID fixtures. Not part of the CMake build.
#   fuzz/build.sh [output-binary] [corpus-folder]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-/tmp/scid_fuzz}
corpus=${2:-/tmp/scid_corpus}
src=$here/core/src
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src" "$here/fuzz/scid_fuzz.cpp" \
  "$src"/scid/*.cpp "$src"/chess/*.cpp "$src"/game/*.cpp "$src"/notation/*.cpp "$src"/pgn/*.cpp \
  "$src"/text/*.cpp -o "$out"
mkdir -p "$corpus"
data=$here/tests/data/scid
# Seeds: each record of the fixture's game file (modes 0 and 1), its name base and index.
{ printf '\x00'; cat "$data/games.sg4"; } > "$corpus/sg4-all"
{ printf '\x01'; cat "$data/games.sg4"; } > "$corpus/sg5-all"
{ printf '\x02'; cat "$data/games.sn4"; } > "$corpus/sn4"
{ printf '\x04'; cat "$data/games.si4"; } > "$corpus/si4"
echo "built $out; seeds in $corpus"
