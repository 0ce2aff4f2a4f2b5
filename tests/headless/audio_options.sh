#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The sound options of a headless run: --help lists them, combinations that cannot
# work are refused, a named device or an unreadable file stops the run with one
# message, and a transmission written with --tx-audio is heard back with --rx-audio.
# Usage: audio_options.sh TORVAK_BINARY TESTS_HEADLESS_DIR
set -euo pipefail
torvak=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }
status_of() { local s=0; "$@" > out.txt 2> err.txt || s=$?; echo "$s"; }

[ "$(status_of "$torvak" --help)" -eq 0 ] || fail "--help"
for word in --mode --mode-save --rx-audio --rx-ppm --afc --tone --shift --tx-audio --tx-edge-ms \
            --tx-rate; do
  grep -q -- "$word" out.txt || fail "--help does not list $word"
done

printf 'wait 1.5\nkey 1 ENTER\nwait 0.5\ntype CQ DE TORVAK\nkey F2\nwait 5\nkey F1\nwait 0.3\nkey ESC 4 ENTER\n' > tx.txt
for bad in "--rx-ppm 10" "--rx-ppm auto" "--afc off" "--rx-audio x.wav --afc maybe" \
           "--tone 800" "--tx-rate 8000" "--tx-edge-ms 2" \
           "--rx-audio x.wav --rx-ppm fast" "--rx-audio x.wav --rx-ppm 1e9" \
           "--tx-audio x.wav --tone 20" "--tx-audio x.wav --tx-rate 1000" \
           "--rx-audio x.wav --parport /dev/parport0"; do
  # shellcheck disable=SC2086
  [ "$(status_of "$torvak" --headless --script tx.txt $bad)" -eq 2 ] ||
    fail "'$bad' is not refused with status 2"
  [ -s err.txt ] || fail "'$bad' gives no message"
done

# A headless run has no sound devices, and a file that is not sound is said to be so.
[ "$(status_of "$torvak" --headless --script tx.txt --rx-audio default)" -eq 1 ] || fail "rx device"
grep -q "no such sound file" err.txt || fail "rx device message: $(cat err.txt)"
[ "$(status_of "$torvak" --headless --script tx.txt --tx-audio default)" -eq 2 ] || fail "tx device"
grep -q "headless run writes a sound file, named .wav or .flac" err.txt ||
  fail "tx device message: $(cat err.txt)"
printf 'not a sound' > text.wav
[ "$(status_of "$torvak" --headless --script tx.txt --rx-audio text.wav)" -eq 1 ] || fail "text.wav"
grep -q "cannot read the sound file text.wav" err.txt || fail "text.wav message: $(cat err.txt)"
[ "$(status_of "$torvak" --headless --script tx.txt --tx-audio nodir/tx.wav)" -eq 1 ] ||
  fail "unwritable tx file"
grep -q "cannot write the sound file nodir/tx.wav" err.txt || fail "tx file message: $(cat err.txt)"
[ ! -e Torvak.ini ] || fail "a run started although its sound could not be had"

# A transmission at 8000 Hz with 2 ms edges, heard back: the capture shows keying.
s=$(status_of "$torvak" --headless --script tx.txt --tx-audio sent.wav --tx-rate 8000 \
      --tx-edge-ms 2 --tone 1200)
[ "$s" -eq 0 ] || fail "transmitting: status $s: $(cat err.txt)"
[ "$(od -An -tu4 -j24 -N4 sent.wav | tr -d ' ')" -eq 8000 ] || fail "sent.wav is not at 8000 Hz"
printf 'wait 1.5\nkey 1 ENTER\nwait 0.5\nkey F11\nwait 7\nkey F11\nwait 0.2\nkey ESC 4 ENTER\n' > rx.txt
s=$(status_of "$torvak" --headless --script rx.txt --rx-audio sent.wav --tone 1200 --rx-ppm auto)
[ "$s" -eq 0 ] || fail "receiving: status $s: $(cat err.txt)"
# Keyed: a run of the tone reads about 250 (255 at its level, less the band's floor), a
# single dot, smoothed by the filter, about 220.
full=$(od -An -v -tu1 HELLRX1.HRX | tr -s ' ' '\n' | awk '$1 >= 200' | grep -c . || true)
[ "$full" -gt 300 ] || fail "the capture shows no keying ($full strongly keyed bytes)"
# A run killed while it transmits leaves a WAV whose header counts what it holds, to
# within a second.
printf 'wait 1\nkey 1 ENTER\nkey F2\ntype %s\nwait 100000\n' "$(printf 'CQ DE TORVAK %.0s' {1..20})" \
  > long.txt
"$torvak" --headless --script long.txt --tx-audio killed.wav --tx-rate 8000 2> err.txt &
pid=$!
for _ in $(seq 200); do
  [ "$(stat -c %s killed.wav 2>/dev/null || echo 0)" -gt 100000 ] && break
  sleep 0.05
done
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
size=$(stat -c %s killed.wav)
counted=$(od -An -tu4 -j40 -N4 killed.wav | tr -d ' ')
[ "$counted" -gt 0 ] && [ "$counted" -le $((size - 44)) ] && [ "$counted" -ge $((size - 44 - 16000 - 8192)) ] ||
  fail "a killed run's WAV counts $counted of its $((size - 44)) bytes"
echo "sound options and a round trip through sound files as expected"
