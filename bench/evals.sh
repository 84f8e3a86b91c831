#!/usr/bin/env bash
# Speed of the evaluation dump reader on a synthetic dump with about 1% wanted positions,
# next to `zstd -dc FILE | wc -l` on the same file (decoding and counting lines only).
# Both the plain zstd file (decoded on the reader thread) and a pzstd file (decoded on
# several threads) are measured.
# Usage: bench/evals.sh [build-dir] [lines] [threads]   (defaults: build, 10000000, all CPUs)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
lines=${2:-10000000}
threads=${3:-$(nproc)}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
bench=$build/bench/bench_evals_dump

"$bench" gen "$lines" 11 "$tmp/dump.jsonl" "$tmp/keys.txt"
zstd -q -T0 -3 "$tmp/dump.jsonl" -o "$tmp/dump.jsonl.zst"
pzstd -q -p "$threads" -3 "$tmp/dump.jsonl" -o "$tmp/dump.p.jsonl.zst"
echo "dump: $lines lines, $(stat -c %s "$tmp/dump.jsonl") bytes;" \
  "zstd $(stat -c %s "$tmp/dump.jsonl.zst") bytes; wanted keys $(wc -l < "$tmp/keys.txt")"
rm -f "$tmp/dump.jsonl"

now() { date +%s.%N; }
for file in dump.jsonl.zst dump.p.jsonl.zst; do
  t0=$(now); n=$(zstd -dc "$tmp/$file" | wc -l); t1=$(now)
  awk -v f="$file" -v n="$n" -v a="$t0" -v b="$t1" \
    'BEGIN { s = b - a; printf "%-18s zstd -dc | wc -l  %8.3f s %12.0f lines/s\n", f, s, n / s }'
  printf "%-18s load_eval_map (%s threads)  " "$file" "$threads"
  "$bench" scan "$tmp/$file" "$tmp/keys.txt" "$threads"
done
