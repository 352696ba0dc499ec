#!/usr/bin/env bash
# Lays out a working copy of the installation in DIR from the readable sources in install/:
#   DIR/root/  the root folder (KIVROOT): Orvo.ini, FORMS, LOCALE, AJUDA, ddf, DADES
#   DIR/tmp/   the session's temporary folder (KIVTMP): Sessio.ini, OrvoTerm.ini
# Text files are kept readable as UTF-8 with LF line ends; the suite reads code page 850 with
# CR LF, so they are converted on the way. The working date is today's.
# The record files' definitions (install/ddf/*.def) become ddf/*.xdf, and the record files are
# created from them in DADES and loaded with the sample records of install/data, by recfile and
# texlista_sample_data, as are the help pages of install/help (texlista_help_pages); the files of
# install/ are only read.
#
# It runs from the repository (scripts/, beside install/ one level up; the programs are those of
# the build folder BUILD) or installed (PREFIX/share/texlista/, with install/ beside it; the
# programs are those of PREFIX/bin, else of the PATH).
# Usage: prepare-installation.sh DIR [CAT|SPA|GLG|OCI] [BUILD]
#   BUILD defaults to $TEXLISTA_BUILD, else build/release at the top of the repository.
set -euo pipefail
if [[ $# -lt 1 || $1 == -h || $1 == --help ]]; then
  echo "usage: prepare-installation.sh DIR [CAT|SPA|GLG|OCI] [BUILD]"
  [[ $# -ge 1 ]] && exit 0
  exit 2
fi
dir=$1
language=${2:-CAT}
here=$(cd "$(dirname "$0")" && pwd)
if [[ -d $here/install/ddf ]]; then
  source=$here/install
  bin=$(cd "$here/../.." && pwd)/bin
  if [[ ! -x $bin/recfile ]]; then
    bin=$(dirname "$(command -v recfile || echo "$bin/recfile")")
  fi
else
  top=$(cd "$here/.." && pwd)
  source=$top/install
  bin=${3:-${TEXLISTA_BUILD:-$top/build/release}}/tools
fi
recfile=$bin/recfile
sample_data=$bin/texlista_sample_data
help_pages=$bin/texlista_help_pages
for program in "$recfile" "$sample_data" "$help_pages"; do
  if [[ ! -x $program ]]; then
    echo "prepare-installation: $program is missing; build the targets recfile, texlista_sample_data and texlista_help_pages" >&2
    exit 1
  fi
done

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
# The terminal's own folder (the calculator keeps its tape there) is the session's folder here.
printf '[Terminal]\r\nDir=%s/\r\n' "$(cd "$dir/tmp" && pwd)" >> "$dir/tmp/Sessio.ini"

# The help pages (F1): the readable texts of install/help as AJUDA\*.HLP records.
"$help_pages" "$source/help" "$dir/root/AJUDA"

# The record files: definitions, empty files, sample records.
mkdir -p "$dir/root/ddf" "$dir/root/DADES"
samples=$(mktemp -d "$dir/samples.XXXXXX")
trap 'rm -rf "$samples"' EXIT
"$sample_data" "$source/data" "$samples" > /dev/null
for name in FinquesV DepartaV Textos; do
  "$recfile" define "$dir/root/ddf/$name.xdf" "$source/ddf/$name.def" > /dev/null
  "$recfile" create "$dir/root/DADES/$name.dat" "$dir/root/ddf/$name.xdf" > /dev/null
  "$recfile" load "$dir/root/DADES/$name.dat" "$samples/$name.seq" > /dev/null
done
