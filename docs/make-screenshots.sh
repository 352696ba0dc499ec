#!/usr/bin/env bash
# Makes the README's pictures from the real program in a real terminal: xterm (80 x 25, DejaVu
# Sans Mono) on a virtual X display, typed at with xdotool, each picture taken with xwd.
#   docs/screen1.png    screen 1 of the criteria, as the program starts
#   docs/picklist.png   the pick list of properties (F4 on "Des de la finca")
# Usage: docs/make-screenshots.sh [BUILD]   (BUILD: a build folder with texlista, recfile and
# the installation tools; default build/program, built here with BUILD_TESTING=OFF when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/program}

packages=(xvfb xterm x11-apps xdotool netpbm fonts-dejavu-core)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [[ ! -x $build/texlista ]]; then
  scripts/ensure-deps.sh run
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF > /dev/null
  cmake --build "$build"
fi

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
scripts/prepare-installation.sh "$work/inst" CAT "$build"

display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp > /dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done

program=$(cd "$build" && pwd)/texlista
LC_ALL=C.UTF-8 xterm -title texlista-shot -geometry 80x25+0+0 -fa 'DejaVu Sans Mono' -fs 13 \
  -bg black -fg grey90 -xrm 'XTerm*metaSendsEscape: true' -e sh -c \
  "cd '$work/inst/root' && KIVROOT='$work/inst/root/' KIVTMP='$work/inst/tmp/' \
   KIVEXE='$work/inst/root/' TERM=xterm-256color '$program'" 2> /dev/null &
window=""
for _ in $(seq 100); do
  window=$(xdotool search --name texlista-shot 2>/dev/null | head -1) && [[ -n $window ]] && break
  sleep 0.1
done
[[ -n $window ]] || { echo "make-screenshots: xterm did not start" >&2; exit 1; }

shoot() {
  sleep 1.5
  xwd -silent -id "$window" | xwdtopnm 2> /dev/null | pnmtopng > "docs/$1"
  echo "docs/$1"
}
shoot screen1.png
# Down to "Des de la finca", then its pick list.
# Keys go through XTEST to the focused window (xterm ignores synthetic events).
xdotool windowfocus --sync "$window" 2> /dev/null || xdotool mousemove 200 200
xdotool key Down
sleep 0.3
xdotool key F4
shoot picklist.png
xdotool key Escape Escape Escape
