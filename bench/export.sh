#!/usr/bin/env bash
# Export speed: games/s and MB/s of `export` at 1, 2, 4 and all formatting threads, beside
# pgn-extract rewriting the same games as PGN (`pgn-extract -o out.pgn`).
# The database comes from the import of a generated corpus when this build imports PGN;
# otherwise from synthetic legal games written straight into the native tables.
# Usage: bench/export.sh [build-dir] [games]   (defaults: build, 100000)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
games=${2:-100000}
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrik-bench-export-XXXXXX")
trap 'rm -rf "$work"' EXIT
helper=$build/bench/bench_export
tavrik=$build/app/tavrik
pgn_extract=${PGN_EXTRACT:-$(command -v pgn-extract || echo /usr/games/pgn-extract)}

now() { date +%s.%N; }

"$build/bench/bench_gen_corpus" "$games" 7 > "$work/corpus.pgn"
t0=$(now)
if "$tavrik" "$work/corpus.pgn" --output "$work/native" >/dev/null 2>&1 && [ -f "$work/native/database.db" ]; then
  t1=$(now)
  db=$work/native/database.db
  source_pgn=$work/corpus.pgn
  echo "database: import of $games generated games"
  awk -v s="$(echo "$t1 - $t0" | bc)" -v g="$games" -v b="$(stat -c %s "$source_pgn")" \
    'BEGIN { printf "import: %.3f s, %.0f games/s, %.1f MB/s\n", s, g / s, b / s / 1e6 }'
else
  db=$work/database.db
  "$helper" make-db "$db" "$games" 7 >/dev/null
  source_pgn=""
  echo "database: $games synthetic games (this build does not import PGN yet)"
fi

cpus=$(nproc)
printf '%-10s %10s %12s %10s\n' threads seconds games/s MB/s
for t in 1 2 4 "$cpus"; do
  line=$("$helper" run "$db" "$work/out.pgn" "$t" | tail -1)
  sec=$(awk '{print $2}' <<<"$line")
  bytes=$(awk '{print $4}' <<<"$line")
  awk -v t="$t" -v s="$sec" -v g="$games" -v b="$bytes" \
    'BEGIN { printf "%-10s %10.3f %12.0f %10.1f\n", t, s, g / s, b / s / 1e6 }'
done

[ -n "$source_pgn" ] || source_pgn=$work/out.pgn  # our own output as the source then
if [ -x "$pgn_extract" ]; then
  bytes=$(stat -c %s "$source_pgn")
  t0=$(now)
  "$pgn_extract" -s -o "$work/pe.pgn" "$source_pgn" 2>/dev/null
  t1=$(now)
  awk -v s="$(echo "$t1 - $t0" | bc)" -v g="$games" -v b="$bytes" \
    'BEGIN { printf "%-10s %10.3f %12.0f %10.1f\n", "pgn-extract", s, g / s, b / s / 1e6 }'
else
  echo "pgn-extract not found"
fi
