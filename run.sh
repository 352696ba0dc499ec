#!/usr/bin/env bash
# Builds the program and runs it in this terminal on a fresh working copy of the installation.
# Usage: ./run.sh [CAT|SPA|GLG|OCI]
set -euo pipefail
cd "$(dirname "$0")"
language=${1:-CAT}
case "$language" in
  CAT|SPA|GLG|OCI) ;;
  *) echo "usage: ./run.sh [CAT|SPA|GLG|OCI]" >&2; exit 2 ;;
esac
scripts/ensure-deps.sh run

cmake -S . -B build/program -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build build/program

# build/run is this script's own scratch copy, laid out afresh on every start.
rm -rf build/run
scripts/prepare-installation.sh build/run "$language" build/program
run=$(cd build/run && pwd)
KIVROOT="$run/root/" KIVTMP="$run/tmp/" KIVEXE="$run/root/" exec build/program/texlista
