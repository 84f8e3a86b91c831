#!/usr/bin/env bash
# Builds the archive fuzz target with clang's libFuzzer, ASan and UBSan, and a small seed
# corpus. Not part of the CMake build.
#   fuzz/archive_build.sh [output-binary] [corpus-folder]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-/tmp/archive_fuzz}
corpus=${2:-/tmp/archive_corpus}
src=$here/core/src
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src" "$here/fuzz/archive_fuzz.cpp" "$src"/archive/*.cpp "$src"/io/*.cpp "$src"/text/*.cpp \
  $(pkg-config --cflags --libs libzip icu-uc icu-i18n) -o "$out"
mkdir -p "$corpus"
# Seeds: the stage-2 vectors, a stage-1 stream and a two-member .cbv with a stored block each.
printf '\x01\x00\x10\x61\x62\x63\x30\x00' > "$corpus/lz-copy"
printf '\x01\x00\x80\x05\x58' > "$corpus/lz-run"
printf '\x00\x00\x04\x00\x00\x00\x00\x00\x00\x10\x00\x00\x00\x00\x00\x00\x00' > "$corpus/huffman"
python3 - "$corpus" <<'PY'
import struct, sys
def rec(name, size):
    r = bytearray(140); r[:len(name)] = name; r[132:136] = struct.pack('<i', size); return bytes(r)
blk = lambda d: struct.pack('<HH', len(d) + 1, 0) + b'\0' + d
lz = lambda t: struct.pack('<HH', len(t) + 1, 0) + b'\1' + t
m1, m2 = blk(b'index'), lz(b'\x00\x10abc\x30\x00')
m3 = blk(b'css')
cbv = struct.pack('<HHB3x', 0, 3, 140) + rec(b'Base.cbh', len(m1)) + rec(b'Base.cbg', len(m2)) + rec(b'Base.html\\a.css', len(m3)) + m1 + m2 + m3
open(sys.argv[1] + '/cbv-table', 'wb').write(b'\x03' + cbv)
open(sys.argv[1] + '/cbv-unpack', 'wb').write(b'\x04' + cbv)
PY
echo "built $out; seeds in $corpus"
