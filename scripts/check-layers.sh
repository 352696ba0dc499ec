#!/usr/bin/env bash
# Fails when a file of a layer includes a header of a layer above its own, or of a layer beside it.
#
# The layers, bottom to top, are the rows of the layout table in README.md ("| `folder/` | ... |"),
# read in order; a folder nested in another layer's folder is a layer of its own when it has a row.
# A row "| `folder/` (beside `other/`) | ... |" stands at the level of other/'s row: the two are
# siblings, and neither may include the other (the two record manager engines).
# Tests, benchmarks, fuzz targets and test rigs are left out: they are built into the test programs,
# which may reach any layer. A layer may include its own headers and those of any layer below it.
#
# Usage: scripts/check-layers.sh [ROOT]   (ROOT defaults to the repository the script is in)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# Each row as "folder sibling-of" (the second empty for a row of its own level).
mapfile -t rows < <(sed -nE 's/^\| `([a-z0-9_/]+)\/`( \(beside `([a-z0-9_/]+)\/`\))? \|.*/\1 \3/p' README.md)
if [ ${#rows[@]} -eq 0 ]; then
  echo "check-layers: no layout table in $root/README.md" >&2
  exit 2
fi
layers=()
levels=()  # the level of each layer: its row's index, or that of the row it stands beside
for i in "${!rows[@]}"; do
  read -r folder beside <<<"${rows[$i]}"
  layers+=("$folder")
  level=$i
  if [ -n "${beside:-}" ]; then
    level=-1
    for j in "${!layers[@]}"; do
      [ "${layers[$j]}" = "$beside" ] && level=${levels[$j]}
    done
    if [ "$level" -lt 0 ]; then
      echo "check-layers: $folder/ stands beside $beside/, which has no row above it" >&2
      exit 2
    fi
  fi
  levels+=("$level")
done

# The layer of a path: the longest listed folder it lies in, by its index in the table.
layer_of() {
  local path=$1 best=-1 best_len=0 i
  for i in "${!layers[@]}"; do
    local folder=${layers[$i]}
    if [[ $path == "$folder"/* && ${#folder} -gt $best_len ]]; then
      best=$i
      best_len=${#folder}
    fi
  done
  echo "$best"
}

status=0
while IFS= read -r file; do
  case $file in
    *_test.cpp|*_bench.cpp|*_fuzz.cpp|*_test_rig.h|*_test_util.h) continue ;;
  esac
  own=$(layer_of "$file")
  [ "$own" -ge 0 ] || continue
  while IFS= read -r included; do
    target=$(layer_of "$included")
    [ "$target" -ge 0 ] || continue
    if [ "${levels[$target]}" -gt "${levels[$own]}" ]; then
      echo "$file: includes $included, of ${layers[$target]}/, above ${layers[$own]}/" >&2
      status=1
    elif [ "$target" -ne "$own" ] && [ "${levels[$target]}" -eq "${levels[$own]}" ]; then
      echo "$file: includes $included, of ${layers[$target]}/, beside ${layers[$own]}/" >&2
      status=1
    fi
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/p' "$file")
done < <(if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
           git ls-files -co --exclude-standard -- '*.h' '*.cpp'
         else
           find . -name '*.h' -o -name '*.cpp' | sed 's#^\./##'
         fi)

[ $status -eq 0 ] && echo "check-layers: ${#layers[@]} layers, no upward include"
exit $status
