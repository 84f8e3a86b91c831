#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need and fetches the pinned DuckDB
# release; with --bench also the peers the benchmarks compare against.
# Idempotent: safe to run again; run as root (or with sudo available).
#   scripts/setup.sh [--bench]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

bench=0
for arg in "$@"; do
  case "$arg" in
    --bench) bench=1 ;;
    *) echo "usage: $0 [--bench]" >&2; exit 2 ;;
  esac
done

DUCKDB_VERSION=1.4.4
DUCKDB_LIB_PKG="@duckdb/node-bindings-linux-x64@1.4.4-r.4"
DUCKDB_LIB_TGZ="duckdb-node-bindings-linux-x64-1.4.4-r.4.tgz"
DUCKDB_LIB_SHA256="732fac4dc6b8f198870b9c4bb6ddf13544466daca00ad28ba2f1d80de5d7aa4b"
DUCKDB_HDR_PKG="duckdb@1.4.4"
DUCKDB_HDR_TGZ="duckdb-1.4.4.tgz"
DUCKDB_HDR_SHA256="5bb967dcbcd517670ba5f169f238fb9d6787e53752c60ebe24386169d76941ed"

# clang and its sanitizer and fuzzer runtimes: the CI builds with both compilers, and runs
# the suite under ASan/UBSan; clang-format checks the changed lines' style. zstd (pzstd) and
# pgn-extract are used by tests when present.
packages=(build-essential cmake g++ clang libclang-rt-14-dev clang-format pkg-config libgtest-dev libgmock-dev
          libzstd-dev zstd libzip-dev libicu-dev nlohmann-json3-dev libsimdjson-dev
          pgn-extract)
# The benchmarks' peers (bench/*.sh).
if [ "$bench" = 1 ]; then packages+=(stockfish polyglot scid unzip bc); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm may come from outside Debian (e.g. a NodeSource build); only ask Debian when absent
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

dest="$here/third_party/duckdb"
stamp="$dest/.version"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$DUCKDB_VERSION" ] \
   && [ -f "$dest/lib/libduckdb.so" ] && [ -f "$dest/include/duckdb.h" ]; then
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "$DUCKDB_LIB_PKG" "$DUCKDB_HDR_PKG" >/dev/null)
check() {
  local got
  got=$(sha256sum "$work/$1" | cut -d' ' -f1)
  if [ "$got" != "$2" ]; then
    echo "checksum mismatch for $1: got $got, want $2" >&2
    exit 1
  fi
}
check "$DUCKDB_LIB_TGZ" "$DUCKDB_LIB_SHA256"
check "$DUCKDB_HDR_TGZ" "$DUCKDB_HDR_SHA256"

mkdir -p "$work/lib" "$work/hdr"
tar -xzf "$work/$DUCKDB_LIB_TGZ" -C "$work/lib" package/libduckdb.so
tar -xzf "$work/$DUCKDB_HDR_TGZ" -C "$work/hdr" package/src/duckdb/src/include/duckdb.h
rm -rf "$dest"
mkdir -p "$dest/lib" "$dest/include"
cp "$work/lib/package/libduckdb.so" "$dest/lib/"
cp "$work/hdr/package/src/duckdb/src/include/duckdb.h" "$dest/include/"
echo "$DUCKDB_VERSION" > "$stamp"
