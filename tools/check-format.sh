#!/usr/bin/env bash
# Fails (exit 1) when a C++ file of the tree differs from what .clang-format makes of it, and
# names each such file; `tools/check-format.sh --fix` formats them in place instead. Exit 2 when
# the formatter is missing.
#
# One version of clang-format formats and checks: another version lays some lines out
# differently. CLANG_FORMAT names another program.
set -euo pipefail
cd "$(dirname "$0")/.."
fmt=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$fmt" >/dev/null; then
  echo "check-format: $fmt is not installed (apt-get install clang-format-14)" >&2
  exit 2
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find app bench client cmake engine frontend fuzz gameplay levels machines objectives \
                            platform tests tools vehicle \( -name '*.cpp' -o -name '*.h' \) -not -path '*/node_modules/*' |
                       sort)
fi
if [[ ${1:-} == --fix ]]; then
  "$fmt" -i "${files[@]}"
  exit 0
fi
# Every file in one run; each difference is reported as FILE:LINE:COLUMN: error: ...
report=$("$fmt" --dry-run --Werror "${files[@]}" 2>&1) && status=0 || status=$?
mapfile -t bad < <(grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u)
if ((status != 0 && ${#bad[@]} == 0)); then
  echo "check-format: $fmt failed:" >&2
  echo "$report" >&2
  exit 2
fi
for f in "${bad[@]}"; do echo "check-format: $f is not formatted (tools/check-format.sh --fix)"; done
if ((${#bad[@]})); then
  echo "check-format: ${#bad[@]} of ${#files[@]} files need formatting"
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
