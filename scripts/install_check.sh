#!/usr/bin/env bash
# Installs the build (BUILD_DIR or build/) into a temporary prefix, moves the prefix and the
# build folder away, and runs an import and an export of the sample with the installed
# program: it must find its DuckDB library beside itself, not in the clone.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
tmp=$(mktemp -d)
away="$build.install-check-$$"
restore() {
  if [ -d "$away" ]; then mv "$away" "$build"; fi
  rm -rf "$tmp"
}
trap restore EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
mv "$tmp/prefix" "$tmp/moved"
mv "$build" "$away"
tavrik="$tmp/moved/bin/tavrik"

fail() { echo "install check: $*" >&2; exit 1; }
runpath=$(readelf -d "$tavrik" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = '$ORIGIN/../lib' ] || fail "the installed program's RUNPATH is '$runpath'"
found=$(ldd "$tavrik" | sed -n 's/^[[:space:]]*libduckdb\.so => \([^ ]*\).*/\1/p')
[ -n "$found" ] && [ "$(realpath "$found")" = "$(realpath "$tmp/moved/lib/libduckdb.so")" ] || fail "libduckdb.so resolves to '$found'"

run() { "$@" >"$tmp/log" 2>&1 || { cat "$tmp/log" >&2; fail "'$*' ended $?"; }; }
run "$tavrik" "$here/samples/classics.pgn" --output "$tmp/db"
run "$tavrik" export "$tmp/db/database.db" -o "$tmp/back.pgn"
want=$(grep -c '^\[Event ' "$here/samples/classics.pgn")
got=$(grep -c '^\[Event ' "$tmp/back.pgn")
[ "$want" = "$got" ] || fail "exported $got games of $want"
echo "install check: the installed program imported and exported $got games"
