#!/usr/bin/env bash
# Book build speed: plain, zstd -3 and pzstd -3 input at --threads 1, 2, 4 and all CPUs
# (and all CPUs with --limit, which sizes the sketch for the corpus),
# beside Debian's polyglot make-book on the same games and pzstd -d of the same file.
#
#   BUILD_DIR=/tmp/build bench/book.sh [GAMES]
#
# The corpus comes from bench_gen_corpus (seeded); files go to $BENCH_DIR.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
games=${1:-200000}
work=${BENCH_DIR:-/tmp/tavrik-bench-book}
cpus=$(nproc)
mkdir -p "$work"

pgn=$work/corpus-$games.pgn
if [[ ! -s $pgn ]]; then
  echo "generating $games games ..." >&2
  "$build/bench/bench_gen_corpus" "$games" 42 > "$pgn"
fi
[[ -s $pgn.zstd.zst ]] || zstd -q -3 -T1 -f "$pgn" -o "$pgn.zstd.zst"
[[ -s $pgn.pzstd.zst ]] || pzstd -q -3 -f "$pgn" -o "$pgn.pzstd.zst"

tavrik=$build/app/tavrik
[[ -x $tavrik ]] || tavrik=$build/tavrik

# measure LABEL CMD...: one line with games/s, wall, user+sys CPU and peak RSS; the wall
# time is left in last_wall.
measure() {
  local label=$1; shift
  local t=$work/time.txt
  local t0 t1
  t0=$(date +%s%N)
  /usr/bin/time -f "%e %U %S %M" -o "$t" "$@" >/dev/null 2>"$work/stderr.txt" || {
    echo "$label: failed: $(tail -1 "$work/stderr.txt")"; return; }
  t1=$(date +%s%N)
  read -r wall user sys rss < "$t"
  # time's wall clock has 10 ms steps, too coarse for small corpora.
  wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
  last_wall=$wall
  awk -v l="$label" -v g="$games" -v w="$wall" -v u="$user" -v s="$sys" -v r="$rss" 'BEGIN {
    gps = (w > 0) ? g / w : 0;
    printf "%-34s %12.0f games/s  wall %7.3f s  cpu %7.2f s  rss %7.1f MiB\n", l, gps, w, u + s, r / 1024 }'
}

echo "corpus: $games games, $(du -h "$pgn" | cut -f1) plain, $(du -h "$pgn.zstd.zst" | cut -f1) zstd, $(du -h "$pgn.pzstd.zst" | cut -f1) pzstd; $cpus CPUs"
# input_of KIND: the corpus file of that input form.
input_of() {
  case $1 in
    plain) echo "$pgn" ;;
    zstd) echo "$pgn.zstd.zst" ;;
    pzstd) echo "$pgn.pzstd.zst" ;;
  esac
}

for kind in plain zstd pzstd; do
  input=$(input_of "$kind")
  for t in 1 2 4 "$cpus"; do
    measure "tavrik $kind --threads $t" "$tavrik" make-book --input "$input" --output "$work/book.bin" --threads "$t"
  done
  [[ $kind == plain ]] && ours=$last_wall
  [[ $kind == pzstd ]] && awk -v a="$ours" -v b="$last_wall" 'BEGIN {
    if (a > 0) printf "pzstd vs plain build (all CPUs): %.2fx its time\n", b / a }'
  # Without --limit the sketch is sized from the input's length (half its plain or stated
  # decoded size in plies; 2 GiB for pzstd files, which state no size); with --limit set
  # to the corpus size it is sized for the games (same book).
  measure "tavrik $kind --threads $cpus --limit" "$tavrik" make-book --input "$input" --output "$work/book-l.bin" \
    --threads "$cpus" --limit "$games"
done
# Every game accepted, on each input form: the comparison with polyglot, which has no
# game filter.
for kind in plain zstd pzstd; do
  input=$(input_of "$kind")
  measure "tavrik $kind all CPUs, no floors" "$tavrik" make-book --input "$input" --output "$work/book-all.bin" \
    --threads "$cpus" --min-elo 0 --min-base-seconds 0
  [[ $kind == plain ]] && ours_all=$last_wall
done
if [[ -x /usr/games/polyglot ]] || command -v polyglot >/dev/null; then
  poly=$(command -v polyglot || echo /usr/games/polyglot)
  measure "polyglot make-book" "$poly" make-book -pgn "$pgn" -bin "$work/polyglot.bin" -max-ply 20 -min-game 8
  awk -v a="$ours" -v n="$ours_all" -v b="$last_wall" 'BEGIN {
    if (a > 0) printf "make-book (plain, all CPUs) vs polyglot make-book: %.1fx its speed\n", b / a
    if (n > 0) printf "make-book (plain, all CPUs, no floors) vs polyglot make-book: %.1fx its speed\n", b / n }'
else
  echo "polyglot make-book: not installed (apt-get install polyglot)"
fi
measure "pzstd -d (pzstd file)" pzstd -q -d -c "$pgn.pzstd.zst"
measure "zstd -d (zstd file)" zstd -q -d -c "$pgn.zstd.zst"
