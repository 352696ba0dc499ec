#!/usr/bin/env bash
# Types at the console demo in real terminal emulators on a virtual X display and says what
# arrived: F1-F12, Alt+C and Alt+X, Alt with keypad digits with NumLock off and on, a mouse click.
# What the README's terminal table says comes from a run of this script.
#
# Usage: scripts/try-terminals.sh [BUILD] [TERMINAL...]
#   BUILD      a build folder with the demo (default build/dev; built with BUILD_TESTING=ON)
#   TERMINAL   xterm, urxvt, kitty, tmux (inside a default xterm, with the README's setting),
#              screen (GNU screen inside xterm), pterm (PuTTY's, in its SCO function-key mode);
#              default: each one installed
# Needs xvfb, xterm, xdotool, x11-utils and x11-xserver-utils (installed here when missing), and the emulators to
# try (rxvt-unicode, kitty, tmux, screen, pterm); CI installs none of them, so run it by hand.
# Last, a lone Esc must end the demo within a second (GNU screen held it back while the mouse
# was reported).
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}
shift || true
demo=$(cd "$build" && pwd)/terminal/texlista_console_demo
[[ -x $demo ]] || { echo "try-terminals: no $demo; build with BUILD_TESTING=ON" >&2; exit 1; }

packages=(xvfb xterm xdotool x11-utils x11-xserver-utils)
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

terminals=("$@")
if [[ ${#terminals[@]} -eq 0 ]]; then
  for t in xterm urxvt kitty tmux screen pterm; do
    command -v "$t" > /dev/null && terminals+=("$t")
  done
fi

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp > /dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done

cat > "$work/tmux.conf" <<'CONF'
set -sg escape-time 10
set -as terminal-overrides 'xterm*:smkx=\E[?1h\E=\E[?1036h:rmkx=\E[?1l\E>\E[?1036l'
CONF

# Starts terminal $1 running the demo with its key log $2, titled $3; prints the emulator's pid.
start() {
  local command="'$demo' '$2'"
  case $1 in
    xterm) LC_ALL=C.UTF-8 xterm -title "$3" -geometry 80x25+0+0 -e sh -c "$command" > /dev/null 2>&1 &;;
    urxvt) LC_ALL=C.UTF-8 urxvt -title "$3" -geometry 80x25+0+0 -e sh -c "$command" > /dev/null 2>&1 &;;
    kitty) LC_ALL=C.UTF-8 LIBGL_ALWAYS_SOFTWARE=1 kitty --title "$3" -o remember_window_size=no \
             -o initial_window_width=80c -o initial_window_height=25c sh -c "$command" > /dev/null 2>&1 &;;
    # A default xterm: tmux asks it for Alt as Esc (the README's setting).
    tmux) LC_ALL=C.UTF-8 xterm -title "$3" -geometry 80x26+0+0 -e env -u TMUX \
            tmux -L "try$$" -f "$work/tmux.conf" new-session "$command" > /dev/null 2>&1 &;;
    # screen's default configuration (no ~/.screenrc of the operator's).
    screen) LC_ALL=C.UTF-8 HOME=$work xterm -title "$3" -geometry 80x25+0+0 \
              -e screen -q sh -c "$command" > /dev/null 2>&1 &;;
    pterm) LC_ALL=C.UTF-8 pterm -title "$3" -geometry 80x25 -xrm 'pterm.LinuxFunctionKeys: 5' \
             -e sh -c "$command" > /dev/null 2>&1 &;;
    *) echo "try-terminals: unknown terminal $1" >&2; return 1;;
  esac
  echo $!
}

numlock() {  # $1: on or off
  local on
  on=$(xset q | grep -c 'Num Lock: *on')
  if { [[ $1 == on ]] && [[ $on -eq 0 ]]; } || { [[ $1 == off ]] && [[ $on -ne 0 ]]; }; then
    xdotool key Num_Lock
  fi
}

# The events that arrived for each probe, as "char/scan/state" (in hexadecimal) separated by spaces.
probe() {  # $1 log, $2 name, then the xdotool arguments
  local log=$1 name=$2
  shift 2
  echo "## $name" >> "$log"
  xdotool "$@"
  sleep 0.6
}

summary() {  # the log in $1, one line per probe
  awk '
    /^## / { if (name != "") printf "    %-22s %s\n", name, got; name = substr($0, 4); got = ""; next }
    /^key/ { got = got sprintf(" %x/%s/%s", $3, $5, substr($7, 5)) }
    /^mouse/ { got = got sprintf(" mouse(%s,%s,b%s)", $3, $5, $7) }
    END { if (name != "") printf "    %-22s %s\n", name, got }' "$1"
}

for terminal in "${terminals[@]}"; do
  log=$work/$terminal.log
  : > "$log"
  title=try-$terminal-$$
  pid=$(start "$terminal" "$log" "$title") || continue
  for _ in $(seq 100); do grep -q READY "$log" && break; sleep 0.1; done
  window=$(xdotool search --name "$title" 2>/dev/null | head -1)
  if ! grep -q READY "$log" || [[ -z $window ]]; then
    echo "$terminal: did not start"
    kill "$pid" 2>/dev/null
    continue
  fi
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool mousemove 200 200
  sleep 0.5
  for f in $(seq 12); do probe "$log" "F$f" key "F$f"; done
  probe "$log" "Alt+C" key alt+c
  probe "$log" "Alt+X" key alt+x
  # The keypad's 6 and 5 are KP_Right and KP_Begin while NumLock is off.
  numlock off
  probe "$log" "Alt+KP6 KP5 numlock off" key alt+KP_Right alt+KP_Begin
  numlock on
  probe "$log" "Alt+KP6 KP5 numlock on" key alt+KP_6 alt+KP_5
  numlock off
  # Row 10, column 40 of an 80x25 window of the whole screen width.
  geometry=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }')
  width=${geometry%x*} height=${geometry#*x}
  probe "$log" "click row 10 col 40" mousemove --window "$window" $((width * 79 / 160)) \
    $((height * 19 / 50)) click 1
  echo "$terminal ($(xset q | grep -o 'Num Lock: *o[nf]*' | head -1) after the probe):"
  summary "$log"
  xdotool key Escape
  sleep 1
  if grep -q 'key char  27 scan 0x01' "$log"; then
    echo "    Esc alone              arrived within a second"
  else
    echo "    Esc alone              did not arrive within a second"
  fi
  kill "$pid" 2>/dev/null
  [[ $terminal == tmux ]] && tmux -L "try$$" kill-server 2>/dev/null
  wait "$pid" 2>/dev/null
done
