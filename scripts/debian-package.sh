#!/usr/bin/env bash
# Builds the .deb as a Debian packager would and checks it: a build without tests under
# dpkg-buildflags' flags (DEB_BUILD_MAINT_OPTIONS as given, e.g. hardening=+all), cpack -G DEB,
# lintian at error and warning level, and hardening-check on every program in the package.
# Needs dpkg-dev, lintian and devscripts (for hardening-check). Leaves the .deb in BUILD.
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
echo "debian-package: $deb"

status=0
lintian --fail-on error,warning --display-level '>=warning' "$deb" || status=1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
# Immediate binding is asked for only with hardening=+all (or +bindnow); without it, not checked.
bindnow=--nobindnow
[[ ${DEB_BUILD_MAINT_OPTIONS:-} == *hardening=+all* || ${DEB_BUILD_MAINT_OPTIONS:-} == *+bindnow* ]] &&
  bindnow=
hardening-check $bindnow "$tree"/usr/bin/* || status=1
exit "$status"
