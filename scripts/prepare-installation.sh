#!/usr/bin/env bash
# Lays out a working copy of the installation in DIR from the readable sources in install/:
#   DIR/root/  the root folder (KIVROOT): Orvo.ini, FORMS, LOCALE, ...
#   DIR/tmp/   the session's temporary folder (KIVTMP): Sessio.ini, OrvoTerm.ini
# Text files are stored in the repository as UTF-8 with LF line ends; the suite reads code page
# 850 with CR LF, so they are converted on the way. The working date is today's.
# Usage: scripts/prepare-installation.sh DIR [CAT|SPA|GLG|OCI]
set -euo pipefail
dir=$1
language=${2:-CAT}
source=$(cd "$(dirname "$0")/../install" && pwd)

rm -rf "$dir"
mkdir -p "$dir/root" "$dir/tmp"

# Copies the text files below $1 into $2, converted to code page 850 and CR LF.
convert_tree() {
  local from=$1 to=$2
  (cd "$from" && find . -type f) | while read -r file; do
    mkdir -p "$to/$(dirname "$file")"
    iconv -f UTF-8 -t IBM850 "$from/$file" | sed 's/$/\r/' > "$to/$file"
  done
}
convert_tree "$source/root" "$dir/root"
convert_tree "$source/session" "$dir/tmp"

today=$(date +%Y%m%d)
sed -i -e "s/^Data=.*/Data=$today\r/" -e "s/^Idioma=.*/Idioma=$language\r/" "$dir/tmp/OrvoTerm.ini"
