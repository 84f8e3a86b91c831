#!/usr/bin/env bash
# Sets up a fresh machine, checks the style of the C++ lines changed since the recorded base
# (scripts/format_check.sh), builds everything and runs every test: in the Release build
# (build/ or $BUILD_DIR), then installs that build and runs the installed program
# (scripts/install_check.sh), in the same built with clang (build-clang/), and once more in a
# Debug build under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/). The clang
# build compiles the fuzz targets too; fuzz/run.sh builds them instrumented and runs them.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$here/scripts/setup.sh"

"$here/scripts/format_check.sh"

"$here/scripts/build.sh"
build=${BUILD_DIR:-$here/build}
ctest --test-dir "$build" --output-on-failure -j"$jobs"
"$here/scripts/install_check.sh"

BUILD_DIR=$here/build-clang "$here/scripts/build.sh" -DCMAKE_CXX_COMPILER=clang++
ctest --test-dir "$here/build-clang" --output-on-failure -j"$jobs"

# The test discovery at build time runs the instrumented binaries too, so the options hold
# for the build as well. DuckDB's library is not instrumented; nothing of it is reported, so
# no suppressions are needed.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
BUILD_DIR=$here/build-asan "$here/scripts/build.sh" -DCMAKE_BUILD_TYPE=Debug -DTAVRIK_SANITIZE=ON \
  -DTAVRIK_BENCH=OFF
ctest --test-dir "$here/build-asan" --output-on-failure -j"$jobs"
