#!/usr/bin/env bash
# Times the PGN text reader on one file next to grep counting game starts on the same file.
# Usage: bench/pgn_read.sh FILE [BUILD_DIR]   (generate a file with bench/gen_lichess_pgn.py)
set -euo pipefail
file=${1:?usage: pgn_read.sh FILE [BUILD_DIR]}
build=${2:-${BUILD_DIR:-build}}
bin=$build/bench/bench_pgn_read
bytes=$(stat -c %s "$file")
cat "$file" >/dev/null  # warm the page cache so both see the same conditions

start=$(date +%s.%N)
count=$(LC_ALL=C grep -c '^\[Event ' "$file")
end=$(date +%s.%N)
secs=$(echo "$end - $start" | bc -l)
printf "grep -c '^\\[Event ': %s games in %.3f s, %.1f MB/s\n" "$count" "$secs" "$(echo "$bytes / 1000000 / $secs" | bc -l)"

"$bin" "$file"
"$bin" "$file" --skip-comments
"$bin" "$file" --read-size 8192
