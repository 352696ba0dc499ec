#!/usr/bin/env bash
# Installs the build BUILD into a prefix of its own, lays out an installation there with the
# installed script and programs only, lays it out again with --replace over an office's records,
# and runs the installed program on it in a real terminal (tmux): the form shows, Esc leaves with
# exit code 0. Run by ctest; $CMAKE names cmake.
# Usage: scripts/install_test.sh BUILD
set -euo pipefail
build=$1
cmake=${CMAKE:-cmake}
work=$(mktemp -d)
socket=texlista-install-test-$$
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "install test: $*" >&2; exit 1; }

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" > /dev/null

for file in bin/texlista bin/recfile bin/texlista_sample_data bin/texlista_help_pages \
            share/man/man1/texlista.1.gz share/man/man1/recfile.1.gz \
            share/man/man1/texlista_sample_data.1.gz share/man/man1/texlista_help_pages.1.gz \
            share/doc/texlista/copyright share/doc/texlista/changelog.gz \
            share/texlista/prepare-installation.sh share/texlista/install/root/FORMS/TEXLISTA.PNL \
            share/texlista/install/ddf/Textos.def share/texlista/install/help/TEXLISTA.txt; do
  [[ -e $prefix/$file ]] || fail "$file was not installed"
done
[[ -x $prefix/share/texlista/prepare-installation.sh ]] || fail "the installed script is not executable"

# The installed programs introduce themselves without a terminal.
"$prefix/bin/texlista" --version | grep -q '^texlista [0-9]' || fail "texlista --version"
"$prefix/bin/recfile" --help | grep -q '^usage: recfile' || fail "recfile --help"
"$prefix/bin/texlista_sample_data" --version | grep -q '^texlista_sample_data [0-9]' || fail "texlista_sample_data --version"
"$prefix/bin/texlista_help_pages" --help | grep -q '^usage: texlista_help_pages' || fail "texlista_help_pages --help"

# The server engine's module is installed apart, and the installed data utility takes it from
# there only once a record server is named (one that cannot be reached: the refusal is libpq's,
# so the module was loaded); without it, it names the package to install.
module=$(find "$prefix/lib" -name texlista_pgsql.so)
[[ -n $module ]] || fail "the server engine's module was not installed"
server_stat() {
  KIVROOT=$work/server/ TEXLISTA_RECORD_SERVER="host=$work/no-server" \
    "$prefix/bin/recfile" stat "$work/server/DADES/Textos.dat" 2>&1 && fail "recfile stat reached no server"
  return 0
}
mkdir -p "$work/server/DADES"
server_stat | grep -q 'no-server' || fail "the installed recfile did not load the module: $(server_stat)"
mv "$module" "$work/module.so"
server_stat | grep -q 'texlista-pgsql' || fail "without the module, recfile does not name the package: $(server_stat)"
mv "$work/module.so" "$module"

# Nothing of the repository or the build: the script, the sources and the programs of the prefix.
"$prefix/share/texlista/prepare-installation.sh" "$work/inst" CAT
"$prefix/bin/recfile" check "$work/inst/root/DADES/Textos.dat" > /dev/null ||
  fail "the installed script made an unsound record file"

# The script lays out only a new or empty folder, or its own installation with --replace, and
# never loses what an office keeps there.
prepare() { "$prefix/share/texlista/prepare-installation.sh" "$@" > "$work/prepare.log" 2>&1; }
snapshot() { (cd "$1" && find . -type f -exec sha256sum {} + | sort -k2); }
mkdir "$work/letters"
echo "the office's own file" > "$work/letters/letter.txt"
before=$(snapshot "$work/letters")
! prepare "$work/letters" CAT || fail "a folder with a file of someone else's was laid out"
[[ $(snapshot "$work/letters") == "$before" ]] || fail "a refused folder was changed"
grep -q 'not empty' "$work/prepare.log" || fail "the refusal does not say why: $(cat "$work/prepare.log")"
before=$(snapshot "$work/inst")
! prepare "$work/inst" SPA || fail "an installation was laid out again without --replace"
[[ $(snapshot "$work/inst") == "$before" ]] || fail "an installation refused without --replace was changed"
prepare --replace "$work/letters" CAT && fail "--replace laid out a folder the script had not laid out"

# An office's records (a Textos.dat of its own), a setting it changed, the suite's listing
# program and a scratch file, then --replace in another language.
root=$work/inst/root
mkdir "$work/lists"
cp "$prefix/share/texlista/install/data/"*.txt "$work/lists"
echo 'ACTES;OFICINA;Carta de l'"'"'oficina' > "$work/lists/textos.txt"
"$prefix/bin/texlista_sample_data" "$work/lists" "$work/lists" > /dev/null
rm "$root/DADES/Textos.dat"*
"$prefix/bin/recfile" create "$root/DADES/Textos.dat" "$root/ddf/Textos.xdf" > /dev/null
"$prefix/bin/recfile" load "$root/DADES/Textos.dat" "$work/lists/Textos.seq" > /dev/null
"$prefix/bin/recfile" save "$root/DADES/Textos.dat" "$work/records-before" > /dev/null
printf '[Dades]\r\nServidor=host=srv dbname=oficina\r\n' >> "$root/Orvo.ini"
echo '#!/bin/sh' > "$root/TEXIMPRA"
echo 'criteria' > "$work/inst/tmp/pent.tmp"
prepare --replace "$work/inst" SPA || fail "--replace failed: $(cat "$work/prepare.log")"
"$prefix/bin/recfile" save "$root/DADES/Textos.dat" "$work/records-after" > /dev/null
cmp -s "$work/records-before" "$work/records-after" || fail "--replace changed the office's records"
grep -q 'kept the record file root/DADES/Textos.dat' "$work/prepare.log" ||
  fail "--replace does not say it kept the record files: $(cat "$work/prepare.log")"
kept=("$root"/Orvo.ini.kept-*)
grep -q 'Servidor=host=srv' "${kept[0]}" || fail "--replace lost the changed Orvo.ini"
grep -q 'Orvo.ini.kept-' "$work/prepare.log" || fail "--replace does not say it kept Orvo.ini"
grep -q Servidor "$root/Orvo.ini" && fail "--replace did not write Orvo.ini anew"
[[ -f $root/TEXIMPRA && -f $work/inst/tmp/pent.tmp ]] || fail "--replace removed files it had not laid out"
grep -q '^Idioma=SPA' "$work/inst/tmp/OrvoTerm.ini" || fail "--replace did not take the new language"
"$prefix/bin/recfile" check "$root/DADES/FinquesV.dat" > /dev/null || fail "--replace left FinquesV.dat unsound"

if ! command -v tmux > /dev/null; then
  echo "install test: tmux is missing; the program was not run" >&2
  exit 77
fi
t() { env -u TMUX LC_ALL=C.UTF-8 tmux -u -L "$socket" -f /dev/null "$@"; }
t new-session -d -x 80 -y 25 -s p \
  "cd '$work' && KIVROOT='$work/inst/root/' KIVTMP='$work/inst/tmp/' KIVEXE='$work/inst/root/' \
   '$prefix/bin/texlista'; echo END \$?; exec sleep 60"
# Waits up to 30 s for TEXT on the screen.
shows() {
  local i
  for ((i = 0; i < 300; i++)); do
    t capture-pane -p -t p | grep -q "$1" && return 0
    sleep 0.1
  done
  t capture-pane -p -t p >&2
  return 1
}
shows 'Llistat de textos' || fail "the installed program did not show screen 1"
t send-keys -t p Escape
shows 'END 0' || fail "the installed program did not end with 0 after Esc"
