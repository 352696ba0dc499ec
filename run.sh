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
scripts/ensure-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build build/release --target texlista recfile texlista_sample_data texlista_help_pages

scripts/prepare-installation.sh build/run "$language" build/release
run=$(cd build/run && pwd)
KIVROOT="$run/root/" KIVTMP="$run/tmp/" KIVEXE="$run/root/" exec build/release/texlista
