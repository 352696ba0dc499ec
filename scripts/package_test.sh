#!/usr/bin/env bash
# Makes the .deb of the build BUILD with CPack and checks its file list: the programs, the manual
# pages, the script and the readable sources of the installation, under /usr. Run by ctest;
# $CPACK names cpack.
# Usage: scripts/package_test.sh BUILD
set -euo pipefail
build=$(cd "$1" && pwd)
cpack=${CPACK:-cpack}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

(cd "$work" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" > cpack.log 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
shopt -s nullglob
packages=("$work"/texlista_*.deb)
[[ ${#packages[@]} -eq 1 ]] || fail "expected one texlista_*.deb, got ${#packages[*]}"
deb=${packages[0]}

list=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for file in ./usr/bin/texlista ./usr/bin/recfile ./usr/bin/texlista_sample_data \
            ./usr/bin/texlista_help_pages ./usr/share/man/man1/texlista.1.gz \
            ./usr/share/man/man1/recfile.1.gz ./usr/share/texlista/prepare-installation.sh \
            ./usr/share/texlista/install/root/FORMS/TEXLISTA.PNL \
            ./usr/share/texlista/install/root/LOCALE/TEXLISTA.LNG \
            ./usr/share/texlista/install/session/Sessio.ini \
            ./usr/share/texlista/install/ddf/FinquesV.def \
            ./usr/share/texlista/install/data/textos.txt; do
  grep -qxF "$file" <<< "$list" || fail "$file is not in the package"
done
# Nothing of the tests or the build tree goes along.
if grep -E 'texlista_tests|_demo|_bench|_fuzz|/build/|CMakeFiles' <<< "$list"; then
  fail "the package holds files of the tests or the build"
fi
dpkg-deb -f "$deb" Depends | grep -q 'libsqlite3-0' || fail "the package does not depend on SQLite"
