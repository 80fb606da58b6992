#!/bin/bash
# Fails when a C++ file of the project is not in the shape of the project's .clang-format, naming the
# places; `make format` puts them right.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
    mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
if ! clang-format --dry-run -Werror --ferror-limit=1 "${files[@]}"; then
    echo "run 'make format' to put these files into the project's format"
    exit 1
fi
