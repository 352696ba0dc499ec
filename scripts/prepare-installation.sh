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
# DIR must be new or empty, or an installation this script laid out, and then only with
# --replace. It knows its own by DIR/.texlista-installation, which lists every file it wrote with
# its checksum; the record files are never listed, so nothing an office entered can be taken for
# a file of the script's. --replace writes the script's files anew and
#   - keeps the record files of root/DADES as they are (a missing one is made with the samples);
#   - keeps, beside the new one, a file of the script's that was changed since, as FILE.kept-STAMP
#     (a server named in Orvo.ini, say), and one it did not write in a place where it writes now;
#   - removes the script's unchanged files that the new layout no longer has;
#   - leaves every other file alone (the suite's programs in KIVEXE, the session's scratch files).
#
# It runs from the repository (scripts/, beside install/ one level up; the programs are those of
# the build folder BUILD) or installed (PREFIX/share/texlista/, with install/ beside it; the
# programs are those of PREFIX/bin, else of the PATH).
set -euo pipefail
usage() {
  cat <<'USAGE'
usage: prepare-installation.sh [--replace] DIR [CAT|SPA|GLG|OCI] [BUILD]
  Lays out an installation in DIR, which must be new or empty.
  --replace  DIR is an installation this script laid out: lay it out anew, keeping the record
             files of DIR/root/DADES as they are, and any file changed since as FILE.kept-STAMP.
  BUILD (from the repository only) defaults to $TEXLISTA_BUILD, else build/release.
USAGE
}
replace=false
arguments=()
for argument in "$@"; do
  case "$argument" in
    -h|--help) usage; exit 0 ;;
    --replace) replace=true ;;
    -*) usage >&2; exit 2 ;;
    *) arguments+=("$argument") ;;
  esac
done
if [[ ${#arguments[@]} -lt 1 || ${#arguments[@]} -gt 3 ]]; then
  usage >&2
  exit 2
fi
dir=${arguments[0]}
language=${arguments[1]:-CAT}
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
  bin=${arguments[2]:-${TEXLISTA_BUILD:-$top/build/release}}/tools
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

marker_name=.texlista-installation
# Says why DIR is refused ($1) and what to do instead ($2).
refuse() {
  echo "prepare-installation: $dir $1; nothing was changed." >&2
  [[ -z ${2:-} ]] || echo "$2" >&2
  exit 1
}
if [[ -e $dir && ! -d $dir ]]; then
  refuse "is not a folder"
elif [[ -d $dir && -n $(ls -A "$dir") ]]; then
  if [[ ! -f $dir/$marker_name ]]; then
    refuse "is not empty and holds no installation laid out by this script (no $marker_name)" \
"Choose a new or empty folder. To lay out anew an installation made before the script left that
file, create it empty in the folder and use --replace: files in the way are then kept aside."
  elif ! $replace; then
    refuse "already holds an installation" \
      "--replace lays it out anew, keeping its record files and the files changed since."
  fi
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
marker=$dir/$marker_name

# Everything is laid out in a folder of its own inside DIR first, so that a failure leaves the
# installation as it was, and then moved into place.
new=$(mktemp -d "$dir/.laying-out.XXXXXX")
trap 'rm -rf "$new"' EXIT
mkdir -p "$new/root" "$new/tmp"

# Copies the text files below $1 into $2, converted to code page 850 and CR LF.
convert_tree() {
  local from=$1 to=$2
  (cd "$from" && find . -type f) | while read -r file; do
    mkdir -p "$to/$(dirname "$file")"
    iconv -f UTF-8 -t IBM850 "$from/$file" | sed 's/$/\r/' > "$to/$file"
  done
}
convert_tree "$source/root" "$new/root"
convert_tree "$source/session" "$new/tmp"

today=$(date +%Y%m%d)
sed -i -e "s/^Data=.*/Data=$today\r/" -e "s/^Idioma=.*/Idioma=$language\r/" "$new/tmp/OrvoTerm.ini"
# The terminal's own folder (the calculator keeps its tape there) is the session's folder here.
printf '[Terminal]\r\nDir=%s/\r\n' "$dir/tmp" >> "$new/tmp/Sessio.ini"

# The help pages (F1): the readable texts of install/help as AJUDA\*.HLP records.
"$help_pages" "$source/help" "$new/root/AJUDA"

# The record files: definitions, empty files, sample records.
mkdir -p "$new/root/ddf" "$new/root/DADES" "$new/samples"
"$sample_data" "$source/data" "$new/samples" > /dev/null
for name in FinquesV DepartaV Textos; do
  "$recfile" define "$new/root/ddf/$name.xdf" "$source/ddf/$name.def" > /dev/null
  "$recfile" create "$new/root/DADES/$name.dat" "$new/root/ddf/$name.xdf" > /dev/null
  "$recfile" load "$new/root/DADES/$name.dat" "$new/samples/$name.seq" > /dev/null
done
rm -rf "$new/samples"

# Into place, from here on under the marker, so that an interrupted run can be replaced. The record
# files first: a kept one stays as it is.
[[ -f $marker ]] || printf '# Laid out by texlista'"'"'s prepare-installation.sh\n' > "$marker"
mkdir -p "$dir/root/DADES"
for file in "$new"/root/DADES/*.dat; do
  name=$(basename "$file")
  if [[ -e $dir/root/DADES/$name ]]; then
    echo "prepare-installation: kept the record file root/DADES/$name as it was"
  else
    # With the files the engine keeps beside it.
    mapfile -t companions < <(compgen -G "$file-*" || true)
    mv "$file" "${companions[@]}" "$dir/root/DADES/"
  fi
done
rm -rf "$new/root/DADES"

declare -A written=()
while read -r sum path; do
  [[ $sum == '#'* || -z $path ]] || written[$path]=$sum
done < "$marker"
stamp=$(date +%Y%m%d-%H%M%S)
keep_aside() {
  mv "$dir/$1" "$dir/$1.kept-$stamp"
  echo "prepare-installation: kept $2 as $1.kept-$stamp"
}
# The script's files of the old layout: changed ones are kept, unchanged ones go.
for path in "${!written[@]}"; do
  [[ -f $dir/$path ]] || continue
  if [[ $(sha256sum < "$dir/$path" | cut -d' ' -f1) != "${written[$path]}" ]]; then
    keep_aside "$path" "$path, changed since it was laid out,"
  else
    rm -f "$dir/$path"
  fi
done
list=$new/.list
(cd "$new" && find root tmp -type f | sort) > "$list"
while read -r path; do
  if [[ -e $dir/$path ]]; then
    keep_aside "$path" "$path, which this script had not written,"
  fi
  mkdir -p "$dir/$(dirname "$path")"
  mv "$new/$path" "$dir/$path"
done < "$list"
{
  printf '# Laid out by texlista'"'"'s prepare-installation.sh on %s; the files it wrote:\n' "$stamp"
  (cd "$dir" && xargs -d '\n' sha256sum < "$list")
} > "$marker.new"
mv "$marker.new" "$marker"
