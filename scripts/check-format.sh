#!/usr/bin/env bash
# Checks that every C++ source and header in the repository is formatted as .clang-format
# says. Lists the files that are not and fails; prints nothing and succeeds when all are.
# To format them: scripts/check-format.sh --fix
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

mapfile -t files < <(git ls-files '*.cpp' '*.h')

if [ "${1:-}" = "--fix" ]; then
    clang-format -i --style=file "${files[@]}"
    exit 0
fi

unformatted=()
for f in "${files[@]}"; do
    if ! clang-format --style=file --dry-run --Werror "$f" > /dev/null 2>&1; then
        unformatted+=("$f")
    fi
done

if [ ${#unformatted[@]} -gt 0 ]; then
    echo "These files are not formatted as .clang-format says (scripts/check-format.sh --fix):"
    printf '  %s\n' "${unformatted[@]}"
    exit 1
fi
