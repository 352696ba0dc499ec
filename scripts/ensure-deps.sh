#!/usr/bin/env bash
# Installs the Debian packages that are missing for what the caller is about to do:
#   scripts/ensure-deps.sh run    building and running the program and its tools (run.sh)
#   scripts/ensure-deps.sh test   also the tests, the sanitizer build and the packaging (test.sh)
set -euo pipefail
what=${1:-test}

# Building the program, recfile and the installation tools (BUILD_TESTING=OFF).
run_packages=(cmake ninja-build g++ libsqlite3-dev)
# Record manager engines beyond SQLite add their client libraries' -dev packages here, as
# cmake/Dependencies.cmake finds them.
run_packages+=(libpq-dev)

# The tests (GoogleTest, libvterm as the terminal, tmux and GNU screen as real ones, a throwaway
# PostgreSQL server for the server engine's), the benchmarks, the clang build under the sanitizers, the
# .deb's file list and lintian's check of the .deb, groff for the manual pages as they render.
test_packages=(clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev
               tmux screen dpkg-dev lintian groff-base postgresql)

case "$what" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: scripts/ensure-deps.sh [run|test]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
