#!/usr/bin/env bash
# Builds the two .deb packages as a Debian packager would and checks them: a build without tests
# under dpkg-buildflags' flags (DEB_BUILD_MAINT_OPTIONS as given, e.g. hardening=+all), cpack -G DEB,
# lintian at error and warning level on both, and hardening-check on every program of texlista and
# on the server engine's module of texlista-pgsql.
# Needs dpkg-dev, lintian and devscripts (for hardening-check). Leaves the .debs in BUILD; exits 1
# when lintian or hardening-check finds a fault.
# Usage: scripts/debian-package.sh [BUILD]      BUILD defaults to build/deb
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/deb}
for tool in dpkg-buildflags lintian hardening-check; do
  command -v "$tool" > /dev/null ||
    { echo "debian-package: $tool is missing (packages dpkg-dev, lintian, devscripts)" >&2; exit 1; }
done

eval "$(dpkg-buildflags --export=sh)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF > /dev/null
cmake --build "$build"
(cd "$build" && cpack -G DEB > /dev/null)
deb=$(ls -t "$build"/texlista_*.deb | head -1)
module_deb=$(ls -t "$build"/texlista-pgsql_*.deb | head -1)
echo "debian-package: $deb $module_deb"

status=0
lintian --fail-on error,warning --display-level '>=warning' "$deb" "$module_deb" || status=1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
dpkg-deb -x "$module_deb" "$tree"
# hardening-check asks for what this dpkg may not: it is told to pass over what the flags leave out.
options=()
[[ $LDFLAGS == *-z,now* ]] || options+=(--nobindnow)
[[ $CXXFLAGS == *-fcf-protection* ]] || options+=(--nocfprotection)
[[ $CPPFLAGS == *_FORTIFY_SOURCE* ]] || options+=(--nofortify)
hardening-check "${options[@]}" "$tree"/usr/bin/texlista "$tree"/usr/bin/recfile || status=1
# The two installation tools and the server engine's module copy only into buffers whose size the
# compiler cannot know, so they call no fortified function, and hardening-check, which looks for
# one, says "no" whatever the flags. That the flags reached every compilation is checked instead.
hardening-check "${options[@]}" --nofortify "$tree"/usr/bin/texlista_sample_data \
  "$tree"/usr/bin/texlista_help_pages "$tree"/usr/lib/*/texlista/texlista_pgsql.so || status=1
if [[ $CPPFLAGS == *_FORTIFY_SOURCE* ]] &&
   grep '"command"' "$build/compile_commands.json" | grep -qv _FORTIFY_SOURCE; then
  echo "debian-package: a compilation went without CPPFLAGS" >&2
  status=1
fi
exit "$status"
