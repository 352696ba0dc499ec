#!/usr/bin/env bash
# The options both programs answer without a terminal or an installation: --help and --version
# on standard output with 0; anything unknown gives the usage on standard error and 2.
# Run by ctest. Usage: scripts/options_test.sh TEXLISTA RECFILE
set -uo pipefail
texlista=$1
recfile=$2
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
failures=0

# expect PROGRAM CODE STREAM PATTERN ARGS...: exit code CODE, PATTERN on STREAM (out or err),
# and the other stream empty.
expect() {
  local program=$1 code=$2 stream=$3 pattern=$4
  shift 4
  "$program" "$@" > "$out" 2> "$err" < /dev/null
  local got=$? other=$err file=$out
  [[ $stream == err ]] && { other=$out; file=$err; }
  if [[ $got -ne $code ]] || ! grep -q -- "$pattern" "$file" || [[ -s $other ]]; then
    echo "FAIL: $(basename "$program") $* -> $got (wanted $code, \"$pattern\" on std$stream)" >&2
    sed 's/^/  out: /' "$out" >&2
    sed 's/^/  err: /' "$err" >&2
    failures=$((failures + 1))
  fi
}

expect "$texlista" 0 out '^usage: texlista' --help
expect "$texlista" 0 out '^usage: texlista' -h
expect "$texlista" 0 out '^texlista [0-9][0-9.]*$' --version
expect "$texlista" 2 err '^usage: texlista' --frobnicate
expect "$texlista" 2 err '^usage: texlista' extra-argument
expect "$texlista" 2 err '^usage: texlista' --help --version
expect "$recfile" 0 out '^usage: recfile' --help
expect "$recfile" 0 out '^usage: recfile' -h
expect "$recfile" 0 out '^recfile [0-9][0-9.]*$' --version
expect "$recfile" 2 err '^usage: recfile' --frobnicate
expect "$recfile" 2 err '^usage: recfile'
expect "$recfile" 2 err 'unknown command' frobnicate

[[ $failures -eq 0 ]]
