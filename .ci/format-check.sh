#!/usr/bin/env bash
# Checks that every C++ file of src, tools, tests, bench, fuzz and examples is
# laid out as .clang-format says (clang-format --dry-run -Werror), and names
# each file that is not. Fix one with: clang-format -i FILE
#
#   .ci/format-check.sh            every file
#   CLANG_FORMAT=clang-format-14 .ci/format-check.sh
#
# Exit codes: 0 all formatted, 1 a file is not, 2 no clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."

format="${CLANG_FORMAT:-clang-format}"
command -v "$format" >/dev/null 2>&1 || {
    echo "format-check: $format not found (Debian package clang-format)" >&2
    exit 2
}

mapfile -t files < <(git ls-files --cached --others --exclude-standard -- src tools tests bench fuzz examples \
    | grep -E '\.(cpp|cc|cxx|h|hpp)$')
bad=()
for file in "${files[@]}"; do
    "$format" --dry-run -Werror "$file" >/dev/null 2>&1 || bad+=("$file")
done
for file in "${bad[@]}"; do
    echo "not formatted: $file"
done
echo "format-check: ${#files[@]} file(s), ${#bad[@]} not formatted"
[ "${#bad[@]}" -eq 0 ]
