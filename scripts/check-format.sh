#!/usr/bin/env bash
# check-format.sh [--fix] -- every C++ source of the project against .clang-format: lists the
# files whose layout differs and fails; --fix rewrites them instead. Hand-laid tables are fenced
# with "// clang-format off" and "// clang-format on".
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format > /dev/null || { echo "check-format: clang-format is not installed" >&2; exit 2; }
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find chart editor game kit tools tests bench fuzz -name '*.cpp' -o -name '*.h' | sort)
fi
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
  mapfile -t bad < <(grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<< "$report" | cut -d: -f1 | sort -u)
  printf 'check-format: not as .clang-format lays it out: %s\n' "${bad[@]}" >&2
  echo "check-format: scripts/check-format.sh --fix rewrites them" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files as .clang-format lays them out"
