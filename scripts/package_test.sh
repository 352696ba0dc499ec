#!/usr/bin/env bash
# Makes the .deb of the build BUILD with CPack and checks its file list: the programs, the manual
# pages, the copyright and changelog, the script and the readable sources of the installation,
# under /usr; that the changelog and the manual pages name the package's version; and that lintian
# finds nothing at error or warning level (without lintian, the rest is checked and the test is
# skipped). Run by ctest; $CPACK names cpack.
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
            ./usr/share/man/man1/recfile.1.gz ./usr/share/man/man1/texlista_sample_data.1.gz \
            ./usr/share/man/man1/texlista_help_pages.1.gz \
            ./usr/share/doc/texlista/copyright ./usr/share/doc/texlista/changelog.gz \
            ./usr/share/texlista/prepare-installation.sh \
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
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libsqlite3-0' <<< "$depends" || fail "the package does not depend on SQLite"
twice=$(tr ',' '\n' <<< "$depends" | sed -e 's/^ *//' -e 's/[ (].*//' | sort | uniq -d | paste -sd' ')
[[ -z $twice ]] || fail "Depends names $twice more than once: $depends"

# The copyright file is in the machine-readable format; the changelog's newest entry and every
# manual page carry the version the package has.
dpkg-deb -x "$deb" "$work/tree"
doc=$work/tree/usr/share/doc/texlista
head -1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  fail "the copyright file is not in the machine-readable format"
version=$(dpkg-deb -f "$deb" Version)
changelog_version=$(gzip -dc "$doc/changelog.gz" | sed -n '1s/^texlista (\([^)]*\)).*/\1/p')
[[ $changelog_version == "$version" ]] ||
  fail "the changelog's newest entry is $changelog_version, the package $version"
for page in "$work"/tree/usr/share/man/man1/*.1.gz; do
  gzip -dc "$page" | grep -q "^\.TH .* \"texlista $version\"" ||
    fail "$(basename "$page") does not name version $version"
done

if ! command -v lintian > /dev/null; then
  echo "package test: lintian is missing (scripts/ensure-deps.sh test installs it): the package" \
       "was built and its files checked, but not against Debian's policy" >&2
  exit 77
fi
lintian --fail-on error,warning --display-level '>=warning' "$deb" > "$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log" >&2; fail "lintian finds errors or warnings in the package"; }
