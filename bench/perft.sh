#!/usr/bin/env bash
# Perft speed of our move generator next to stockfish's "go perft" on the same positions.
# Both count the leaves in bulk (the last ply's moves are counted, not played); stockfish
# runs single-threaded (perft does not use its search threads).
# Usage: bench/perft.sh [build-dir]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
ours=$build/bench/bench_perft
stockfish=${STOCKFISH:-$(command -v stockfish || echo /usr/games/stockfish)}

positions=(
  "6|rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
  "5|r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
  "7|8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"
  "5|r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"
  "5|rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8"
  "5|r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"
  "6|bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9"
)

now() { date +%s.%N; }

# Seconds stockfish needs to start, read a position and answer "go perft 1".
sf_run() {
  printf 'setoption name Threads value 1\nsetoption name UCI_Chess960 value true\nposition fen %s\ngo perft %s\nquit\n' "$1" "$2" |
    "$stockfish" 2>/dev/null | awk '/Nodes searched/ {print $3}'
}

printf '%-8s %5s %12s %8s %12s | %12s %8s %12s\n' position depth nodes sec nodes/s sf_nodes sf_sec sf_nodes/s
i=0
for entry in "${positions[@]}"; do
  depth=${entry%%|*}
  fen=${entry#*|}
  i=$((i + 1))
  read -r _ nodes _ secs _ nps < <("$ours" "$fen" "$depth" --960)
  t0=$(now); sf_run "$fen" 1 >/dev/null; t1=$(now)
  sf_nodes=$(sf_run "$fen" "$depth"); t2=$(now)
  sf_secs=$(echo "($t2 - $t1) - ($t1 - $t0)" | bc -l)
  sf_nps=$(echo "$sf_nodes / $sf_secs" | bc -l)
  printf '%-8s %5s %12s %8.3f %12.0f | %12s %8.3f %12.0f\n' "#$i" "$depth" "$nodes" "$secs" "$nps" \
    "$sf_nodes" "$sf_secs" "$sf_nps"
done
