#!/usr/bin/env bash
# Sets up a fresh machine, builds, and imports the sample PGN into out/sample.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
build=${BUILD_DIR:-$here/build}
out="$here/out/sample"
rm -rf "$out"
"$build/app/tavrik" "$here/samples/classics.pgn" --output "$out"
"$build/app/tavrik" export "$out/database.db" -o "$out.pgn"
echo "Native database written to $out:"
ls -l "$out"
echo "The games read back from it, as PGN ($out.pgn):"
head -n 24 "$out.pgn"
