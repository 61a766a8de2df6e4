#!/usr/bin/env bash
# Fails when a C++ source file of the repository is not formatted as .clang-format says, and
# shows what clang-format would change. With --fix, formats the files in place instead.
#   tools/check_format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."

# The formatting is that of one version: others lay out some constructs differently.
formatter=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$formatter" >/dev/null; then
  echo "check_format.sh: $formatter not found (Debian package clang-format-14)" >&2
  exit 2
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cc' '*.h')
else
  mapfile -t files < <(find . -path ./build -prune -o -type f \( -name '*.cc' -o -name '*.h' \) \
                         -print | sed 's|^\./||' | sort)
fi

if [ "${1:-}" = --fix ]; then
  "$formatter" -i --style=file "${files[@]}"
  exit 0
fi

unformatted=()
for file in "${files[@]}"; do
  if ! "$formatter" --dry-run -Werror --style=file "$file" 2>/dev/null; then
    unformatted+=("$file")
    "$formatter" --style=file "$file" | diff -u --label "$file" --label "$file (formatted)" \
      "$file" - || true
  fi
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "not formatted (tools/check_format.sh --fix formats them): ${unformatted[*]}" >&2
  exit 1
fi
echo "ok   ${#files[@]} source files are formatted"
