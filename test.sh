#!/usr/bin/env bash
# Builds everything and runs every test: once with g++ (benchmarks built), once with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer; warnings are errors in both.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh test
scripts/check-layers.sh

jobs=$(nproc)
# The record server's tests start a throwaway server of their own (scripts/record-server.sh); here
# they must run, not skip: a machine without PostgreSQL fails the run instead of passing it quietly.
export TEXLISTA_REQUIRE_RECORD_SERVER=1

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
  -DTEXLISTA_WERROR=ON -DBUILD_TESTING=ON
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DTEXLISTA_WERROR=ON -DBUILD_TESTING=ON -DTEXLISTA_SANITIZE=ON -DTEXLISTA_BENCHMARKS=OFF
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
