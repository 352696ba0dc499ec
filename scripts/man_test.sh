#!/usr/bin/env bash
# Checks the manual pages as they render, not only as man --warnings sees them: groff gives no
# warning, each page renders with its NAME, and no font-alternating macro (.BR, .IB, ...) sets two
# arguments side by side that meet letter to letter, for they render as one run-on word
# ("KIVTMPSessio.ini", "orthecommandlineiswrong"): a blank belongs inside a quoted argument.
# Run by ctest.
# Usage: scripts/man_test.sh PAGE...
set -euo pipefail
if ! command -v groff > /dev/null; then
  echo "man test: groff is missing; the pages were not rendered" >&2
  exit 77
fi
failed=0
for page in "$@"; do
  warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$page" 2>&1)
  if [[ -n $warnings ]]; then
    echo "$page: groff warns:" >&2
    echo "$warnings" >&2
    failed=1
  fi
  rendered=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou "$page" 2>/dev/null)
  grep -q '^NAME' <<< "$rendered" || { echo "$page: renders without a NAME section" >&2; failed=1; }
  # The macros' arguments split as groff splits them: blanks outside double quotes.
  if ! awk -v page="$page" '
    /^\.(BR|RB|IR|RI|BI|IB)[ \t]/ {
      line = substr($0, 5); n = 0; arg = ""; quoted = 0; inarg = 0
      for (i = 1; i <= length(line); i++) {
        c = substr(line, i, 1)
        if (c == "\"") { quoted = !quoted; inarg = 1; continue }
        if (!quoted && (c == " " || c == "\t")) {
          if (inarg) { args[++n] = arg; arg = ""; inarg = 0 }
          continue
        }
        arg = arg c; inarg = 1
      }
      if (inarg) args[++n] = arg
      for (k = 1; k < n; k++) {
        if (args[k] ~ /[[:alnum:]]$/ && args[k + 1] ~ /^[[:alnum:]]/) {
          printf "%s:%d: \"%s\" and \"%s\" run together: %s\n", page, NR, args[k], args[k + 1], $0
          bad = 1
        }
      }
    }
    END { exit bad }' "$page" >&2; then
    failed=1
  fi
done
exit "$failed"
