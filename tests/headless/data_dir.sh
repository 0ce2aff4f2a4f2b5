#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Where the station's files live: --data-dir DIR keeps them in DIR while the files named on
# the command line are found from where it was given; the desktop entry's command keeps them
# in $XDG_DATA_HOME/torvak (else ~/.local/share/torvak), made on first start; a start
# without --data-dir keeps them in the current directory; a folder that cannot be had is
# refused in one line.
# Usage: data_dir.sh TORVAK_BINARY TESTS_HEADLESS_DIR
set -euo pipefail
torvak=$(realpath "$1")
desktop=$(realpath "$2/../../packaging/torvak.desktop")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

printf 'wait 1.5\nkey 1 ENTER\nwait 0.5\nscreen station.txt\nkey ESC 4 ENTER\n' > session.txt

mkdir data
"$torvak" --data-dir data --headless --script session.txt --port-log ports.log ||
  fail "the run with --data-dir"
[ -f data/Torvak.ini ] && [ -f data/station.txt ] || fail "not in the data folder: $(ls data)"
[ ! -e Torvak.ini ] || fail "Torvak.ini written in the current directory"
[ -s ports.log ] && [ ! -e data/ports.log ] || fail "the port log is not where it was named"

# The desktop entry's command, run headless.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
read -r -a command <<< "$exec_line"
[ "${command[0]}" = torvak ] || fail "Exec=$exec_line"
desktop_run() { "$torvak" "${command[@]:1}" --headless --script "$work/session.txt"; }
(mkdir start1 && cd start1 && XDG_DATA_HOME="$work/xdg" desktop_run) || fail "the desktop run"
[ -f xdg/torvak/Torvak.ini ] || fail "not in \$XDG_DATA_HOME/torvak: $(find xdg start1)"
[ -z "$(ls start1)" ] || fail "the desktop run wrote into the directory it started in"
# No $XDG_DATA_HOME, or a relative one: ~/.local/share/torvak, made with its parents.
(mkdir start2 && cd start2 && unset XDG_DATA_HOME && HOME="$work/home" desktop_run) ||
  fail "the desktop run without XDG_DATA_HOME"
(mkdir start3 && cd start3 && XDG_DATA_HOME=relative HOME="$work/home" desktop_run) ||
  fail "the desktop run with a relative XDG_DATA_HOME"
[ -f home/.local/share/torvak/Torvak.ini ] || fail "not in ~/.local/share/torvak: $(find home)"
[ ! -e start3/relative ] || fail "a relative XDG_DATA_HOME was used"

# From a terminal, without --data-dir: the current directory.
(mkdir here && cd here && "$torvak" --headless --script "$work/session.txt") || fail "a plain run"
[ -f here/Torvak.ini ] || fail "a plain run did not keep its files in the current directory"

status_of() { local s=0; "$@" > out.txt 2> err.txt || s=$?; echo "$s"; }
touch afile
mkdir -p xdgfile && touch xdgfile/torvak
for bad in "--data-dir afile" "--data-dir missing" "--data-dir afile/sub"; do
  # shellcheck disable=SC2086
  [ "$(status_of "$torvak" $bad --headless --script session.txt)" -eq 1 ] ||
    fail "'$bad' is not refused with status 1"
  [ "$(wc -l < err.txt)" -eq 1 ] && grep -q "data" err.txt || fail "'$bad' says: $(cat err.txt)"
done
grep -q "afile/sub: no such directory" err.txt || fail "$(cat err.txt)"
[ "$(XDG_DATA_HOME="$work/xdgfile" status_of "$torvak" --data-dir --headless --script session.txt)" \
  -eq 1 ] || fail "a data folder that is a file is not refused"
grep -q "xdgfile/torvak: not a directory" err.txt || fail "$(cat err.txt)"
[ ! -e afile/Torvak.ini ] && [ ! -e Torvak.ini ] || fail "a refused run wrote settings"

echo "the station's files live in the data folder asked for, the desktop's or the current one"
