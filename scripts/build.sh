#!/usr/bin/env bash
# Configures and builds into build/ (set BUILD_DIR to use another folder); further CMake
# options may follow, e.g. scripts/build.sh -DCMAKE_CXX_COMPILER=clang++
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
