#!/usr/bin/env bash
# Format check run by CI (a CTest entry): every tracked C/C++ file must be left
# unchanged by clang-format with the root .clang-format. Prints the files that
# are not, with the command that mends them, and fails.
#
# A fresh CI clone has no base to tell changed files from, so the check takes
# every tracked C/C++ file; that is a superset of the changed ones and takes a
# few seconds. Identifier tables (*.def) are data read line by line by the
# build and are left out.
#
# Usage: check-format.sh [source-root]   (default: the repository holding this script)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null 2>&1; then
  echo "check-format: $clang_format not found (scripts/setup.sh installs it)" >&2
  exit 2
fi

patterns=('*.cpp' '*.cc' '*.cxx' '*.h' '*.hpp' '*.inc')
files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r -d '' f; do
    [ -f "$f" ] && files+=("$f")
  done < <(git ls-files -z -- "${patterns[@]}")
else
  # A source tree without its git history: every C/C++ file outside build folders.
  while IFS= read -r -d '' f; do
    files+=("${f#./}")
  done < <(find . \( -path ./build -o -path './build-*' -o -path ./.git \) -prune -o -type f \
    \( -name '*.cpp' -o -name '*.cc' -o -name '*.cxx' -o -name '*.h' -o -name '*.hpp' -o -name '*.inc' \) \
    -print0)
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "check-format: no C/C++ files found under $(pwd)" >&2
  exit 2
fi

jobs=$(nproc 2>/dev/null || echo 2)
# clang-format reports each change as "<file>:<line>:<col>: warning: ... [-Wclang-format-violations]";
# one line per file that it would change. Batches keep the number of processes small.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
printf '%s\0' "${files[@]}" | xargs -0 -n 32 -P "$jobs" "$clang_format" --dry-run -Werror >"$log" 2>&1 || status=$?
offending=$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: \(warning\|error\): .*clang-format-violations.*$/\1/p' "$log" | sort -u)
if [ "$status" -ne 0 ] && [ -z "$offending" ]; then
  # clang-format failed for another reason (unreadable file, broken .clang-format): show why.
  echo "check-format: $clang_format failed:" >&2
  cat "$log" >&2
  exit 2
fi

if [ -n "$offending" ]; then
  count=$(printf '%s\n' "$offending" | wc -l)
  echo "check-format: $count of ${#files[@]} files are not formatted ($("$clang_format" --version)):"
  printf '%s\n' "$offending" | sed 's/^/  /'
  echo "Mend with: clang-format -i <file>..."
  exit 1
fi
echo "check-format: ${#files[@]} files formatted ($("$clang_format" --version))"
