#!/usr/bin/env bash
# Makes the two .debs of the build BUILD with CPack and checks their file lists: texlista with the
# programs, the manual pages, the copyright and changelog, the script and the readable sources of
# the installation, under /usr, depending on SQLite and not on libpq; texlista-pgsql with the
# server engine's module, depending on libpq and on texlista of its own version; that the
# changelog and the manual pages name the package's version; and that lintian finds nothing at
# error or warning level in either (without lintian, the rest is checked and the test is skipped).
# Run by ctest; $CPACK names cpack.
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
packages=("$work"/texlista-pgsql_*.deb)
[[ ${#packages[@]} -eq 1 ]] || fail "expected one texlista-pgsql_*.deb, got ${#packages[*]}"
pgsql_deb=${packages[0]}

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
if grep -E 'texlista_tests|_demo|_bench|_fuzz|/build/|CMakeFiles|texlista_pgsql' <<< "$list"; then
  fail "the package holds files of the tests or the build, or the server engine"
fi
pgsql_list=$(dpkg-deb -c "$pgsql_deb" | awk '$1 !~ /^d/ {print $NF}')
grep -qE '^\./usr/lib/([^/]+/)?texlista/texlista_pgsql\.so$' <<< "$pgsql_list" ||
  fail "the server engine's module is not in texlista-pgsql: $pgsql_list"
for file in ./usr/share/doc/texlista-pgsql/copyright ./usr/share/doc/texlista-pgsql/changelog.gz; do
  grep -qxF "$file" <<< "$pgsql_list" || fail "$file is not in texlista-pgsql"
done
extra=$(grep -vE 'texlista_pgsql\.so$|/usr/share/doc/texlista-pgsql/' <<< "$pgsql_list" || true)
[[ -z $extra ]] || fail "texlista-pgsql holds more than the module: $extra"

version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libsqlite3-0' <<< "$depends" || fail "texlista does not depend on SQLite"
if grep -q 'libpq' <<< "$depends"; then fail "texlista depends on libpq: $depends"; fi
pgsql_depends=$(dpkg-deb -f "$pgsql_deb" Depends)
grep -q 'libpq5' <<< "$pgsql_depends" || fail "texlista-pgsql does not depend on libpq: $pgsql_depends"
grep -qF "texlista (= $version)" <<< "$pgsql_depends" ||
  fail "texlista-pgsql does not depend on texlista $version: $pgsql_depends"
[[ $(dpkg-deb -f "$pgsql_deb" Version) == "$version" ]] || fail "the two packages' versions differ"
for depends in "$depends" "$pgsql_depends"; do
  twice=$(tr ',' '\n' <<< "$depends" | sed -e 's/^ *//' -e 's/[ (].*//' | sort | uniq -d | paste -sd' ')
  [[ -z $twice ]] || fail "Depends names $twice more than once: $depends"
done

# The copyright file is in the machine-readable format; the changelog's newest entry and every
# manual page carry the version the package has.
dpkg-deb -x "$deb" "$work/tree"
doc=$work/tree/usr/share/doc/texlista
head -1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  fail "the copyright file is not in the machine-readable format"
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
for package in "$deb" "$pgsql_deb"; do
  lintian --fail-on error,warning --display-level '>=warning' "$package" > "$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian finds errors or warnings in $(basename "$package")"; }
done
