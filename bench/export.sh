#!/usr/bin/env bash
# Export speed and peak memory beside pgn-extract rewriting the same games as PGN
# (`pgn-extract -o out.pgn`), in the same run: the export as shipped (`tavrik export`),
# then with DuckDB's block cache never emptied, one reader on 20,000-id windows and a few
# reader counts, each with games/s, MB/s, peak RSS and the ratio to pgn-extract's time.
# The database comes from the import of a generated corpus when this build imports PGN;
# otherwise from synthetic legal games written straight into the native tables.
# Usage: bench/export.sh [build-dir] [games] [runs]   (defaults: build, 100000, 3; the
# best of the runs is shown)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
games=${2:-100000}
runs=${3:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrik-bench-export-XXXXXX")
trap 'rm -rf "$work"' EXIT
helper=$build/bench/bench_export
tavrik=$build/app/tavrik
pgn_extract=${PGN_EXTRACT:-$(command -v pgn-extract || echo /usr/games/pgn-extract)}
gnu_time=/usr/bin/time
[ -x "$gnu_time" ] || { echo "needs GNU time at $gnu_time for peak RSS"; exit 1; }

now() { date +%s.%N; }

"$build/bench/bench_gen_corpus" "$games" 7 > "$work/corpus.pgn"
t0=$(now)
if "$tavrik" "$work/corpus.pgn" --output "$work/native" >/dev/null 2>&1 && [ -f "$work/native/database.db" ]; then
  t1=$(now)
  db=$work/native/database.db
  source_pgn=$work/corpus.pgn
  echo "database: import of $games generated games ($(stat -c %s "$db") bytes)"
  awk -v s="$(echo "$t1 - $t0" | bc)" -v g="$games" -v b="$(stat -c %s "$source_pgn")" \
    'BEGIN { printf "import: %.3f s, %.0f games/s, %.1f MB/s\n", s, g / s, b / s / 1e6 }'
else
  db=$work/database.db
  "$helper" make-db "$db" "$games" 7 >/dev/null
  source_pgn=""
  echo "database: $games synthetic games (this build does not import PGN yet)"
fi

# best_of NAME COMMAND...: the fastest of $runs runs as "seconds peak-KB", into $work/NAME.
best_of() {
  local name=$1
  shift
  local best=""
  for _ in $(seq "$runs"); do
    "$gnu_time" -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1
    local this
    this=$(tail -1 "$work/time")
    if [ -z "$best" ] || awk -v a="${this% *}" -v b="${best% *}" 'BEGIN { exit !(a < b) }'; then best=$this; fi
  done
  echo "$best" > "$work/$name"
}

best_of tavrik "$tavrik" export "$db" -o "$work/out.pgn" --max-games-per-file 0
bytes=$(stat -c %s "$work/out.pgn")
best_of cache_kept "$helper" run "$db" "$work/out_kept.pgn" 0 0 1000000000
best_of one_reader "$helper" run "$db" "$work/out1.pgn" 1 20000
for r in 2 4 8; do best_of "readers_$r" "$helper" run "$db" "$work/out$r.pgn" "$r"; done
for f in "$work"/out_kept.pgn "$work"/out1.pgn "$work"/out2.pgn "$work"/out4.pgn "$work"/out8.pgn; do
  cmp -s "$f" "$work/out.pgn" || { echo "$(basename "$f") differs from the export's output"; exit 1; }
done

[ -n "$source_pgn" ] || source_pgn=$work/out.pgn  # our own output as the source then
pe=""
if [ -x "$pgn_extract" ]; then
  best_of pgn_extract "$pgn_extract" -o "$work/pe.pgn" "$source_pgn"
  pe=$(cut -d' ' -f1 "$work/pgn_extract")
else
  echo "pgn-extract not found: no ratio"
fi

printf '%-28s %9s %11s %9s %10s %12s\n' run seconds games/s MB/s peak-MB ratio-to-pe
row() {
  local label=$1 file=$2
  read -r sec kb < "$work/$file"
  awk -v l="$label" -v s="$sec" -v k="$kb" -v g="$games" -v b="$bytes" -v pe="$pe" 'BEGIN {
    if (s < 0.001) s = 0.001
    r = pe == "" ? "-" : sprintf("%.2fx", pe / s)
    printf "%-28s %9.3f %11.0f %9.1f %10.1f %12s\n", l, s, g / s, b / s / 1e6, k / 1024, r }'
}
row "tavrik export" tavrik
row "block cache never emptied" cache_kept
row "1 reader, 20000-id windows" one_reader
for r in 2 4 8; do row "$r readers" "readers_$r"; done
[ -z "$pe" ] || row "pgn-extract -o out.pgn" pgn_extract
