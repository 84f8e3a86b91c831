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

# 2CB: the first byte picks the reader (0 game, 1 annotations, 2 text, 3 name file).
mkdir -p "$seeds/twocb_fuzz"
printf '\x00\x01\x00\xfc\xff\xad\xad\xfd\xff\xc9\x8f\xff\xff\x1e\xae\xff\xff' > "$seeds/twocb_fuzz/game"
printf '\x00\x02\x00\xfb\xff\x02\x04\xfc\xff\xff\xff' > "$seeds/twocb_fuzz/game960"
printf '\x01\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00\x16\x00\x70\x17\x00\x00\x03\x00\x01\x00\x00\xff\xff\xff\x7f' \
  > "$seeds/twocb_fuzz/annotations"
printf '\x02\x00\x10\x05\x00\x0d\x00\x00\x00\x01\x00\x00\x00\x2a\x00\x00\x00\x01\x00\x00\x00x' \
  > "$seeds/twocb_fuzz/text"
{ printf '\x03\x00\x00\x00\x80\x00\x00\x00\x06'
  for i in 0 1 2 3 4 5; do
    printf '\x00\x00\x00\x10\x00\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00'
  done; } > "$seeds/twocb_fuzz/lid"

# Archives: the stage-2 vectors, a stage-1 stream and a three-member .cbv of stored blocks.
mkdir -p "$seeds/archive_fuzz"
printf '\x01\x00\x10\x61\x62\x63\x30\x00' > "$seeds/archive_fuzz/lz-copy"
printf '\x01\x00\x80\x05\x58' > "$seeds/archive_fuzz/lz-run"
printf '\x00\x00\x04\x00\x00\x00\x00\x00\x00\x10\x00\x00\x00\x00\x00\x00\x00' > "$seeds/archive_fuzz/huffman"
python3 - "$seeds/archive_fuzz" <<'PY'
import struct, sys
def rec(name, size):
    r = bytearray(140); r[:len(name)] = name; r[132:136] = struct.pack('<i', size); return bytes(r)
blk = lambda d: struct.pack('<HH', len(d) + 1, 0) + b'\0' + d
lz = lambda t: struct.pack('<HH', len(t) + 1, 0) + b'\1' + t
m1, m2, m3 = blk(b'index'), lz(b'\x00\x10abc\x30\x00'), blk(b'css')
cbv = (struct.pack('<HHB3x', 0, 3, 140) + rec(b'Base.cbh', len(m1)) + rec(b'Base.cbg', len(m2))
       + rec(b'Base.html\\a.css', len(m3)) + m1 + m2 + m3)
open(sys.argv[1] + '/cbv-table', 'wb').write(b'\x03' + cbv)
open(sys.argv[1] + '/cbv-unpack', 'wb').write(b'\x04' + cbv)
PY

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
