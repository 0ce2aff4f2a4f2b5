#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The licence line at the top of every source file: C++ sources, shell and Python scripts
# and CMake files in src/, tests/, bench/, fuzz/, scripts/, cmake/ and .ci/ (after a
# script's #! line). Data files (test data, expected screens, fuzz seeds) are left as they are.
#   scripts/spdx-headers.sh           adds the line where it is missing
#   scripts/spdx-headers.sh --check   lists the files without it, and fails if there are any
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
[ "${1:-}" = "--check" ] && check=1
tag="SPDX-License-Identifier: GPL-3.0-or-later"

missing=()
while IFS= read -r file; do
  [ -f "$file" ] || continue
  case $file in
    *.cpp | *.h) comment="//" ;;
    *) comment="#" ;;
  esac
  head -3 "$file" | grep -q "SPDX-License-Identifier:" && continue
  missing+=("$file")
  [ "$check" -eq 1 ] && continue
  line="$comment $tag"
  if head -1 "$file" | grep -q '^#!'; then
    { head -1 "$file"; echo "$line"; tail -n +2 "$file"; } > "$file.spdx"
  else
    { echo "$line"; cat "$file"; } > "$file.spdx"
  fi
  chmod --reference="$file" "$file.spdx"
  mv "$file.spdx" "$file"
done < <(git ls-files -- src tests bench fuzz scripts cmake .ci CMakeLists.txt |
         grep -E '(\.(cpp|h|sh|py|cmake)|CMakeLists\.txt|^\.ci/run)$' |
         grep -vE '/(data|expected|corpus)/')

if [ "$check" -eq 1 ]; then
  if [ ${#missing[@]} -gt 0 ]; then
    printf 'no SPDX line: %s\n' "${missing[@]}" >&2
    echo "scripts/spdx-headers.sh adds it" >&2
    exit 1
  fi
elif [ ${#missing[@]} -gt 0 ]; then
  echo "added the SPDX line to ${#missing[@]} files"
fi
