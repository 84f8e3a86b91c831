#!/usr/bin/env bash
# Fails when a C++ line changed since the recorded base does not follow .clang-format.
# Usage: scripts/format_check.sh [REPO [BASE]]   (default: this checkout, the base below)
# HEAD is checked, not the working tree, so a clean clone checks exactly what it holds. Lines
# older than the base keep their form: whole files are never reformatted. Move the base
# forward only to a commit whose changed lines pass. Without the base in the history (a
# shallow clone, no git) there is nothing to compare with, and the check says so.
set -euo pipefail
repo=${1:-$(cd "$(dirname "$0")/.." && pwd)}
base=${2:-f3632bd56a7348ec79308493144d2d369dfdc234}
if ! git -C "$repo" merge-base --is-ancestor "$base" HEAD 2>/dev/null; then
  echo "Format check skipped: $base is not in the history of $repo" >&2
  exit 0
fi
# With two commits git clang-format answers 1 whenever it prints a diff, even an empty one.
diff=$(cd "$repo" && git clang-format --diff --extensions c,cc,cpp,h,hpp "$base" HEAD) || [ $? = 1 ]
if grep -q '^diff --git' <<<"$diff"; then
  printf '%s\n' "$diff"
  echo "C++ lines changed since $base do not follow .clang-format: run git clang-format" >&2
  exit 1
fi
