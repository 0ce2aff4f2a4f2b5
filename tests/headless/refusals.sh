#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the executable refuses, each with one line on stderr and its status, leaving every
# file as it was: an output that is an input, a station file or another output; values
# that are not numbers, empty names, counts out of range; station files and scripts that
# are not regular files or are too large. A FIFO among the station's files stalls nothing.
# Usage: refusals.sh TORVAK_BINARY TESTS_HEADLESS_DIR
set -euo pipefail
torvak=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

printf 'wait 1\nkey 1 ENTER\nwait 0.5\nkey ESC 4 ENTER\n' > s.txt
printf 'Videomode    (0-3):  0 \r\n' > Torvak.ini
printf 'CQ\r\n' > HELLMSG1.TXT
printf 'wait 1\nscreenshot torvak.ini\n' > shot.txt
head -c 4000 /dev/zero > HELLRX1.HRX
head -c 4000 /dev/zero > cap.hrx
cp Torvak.ini other.ini
"$torvak" --headless --script s.txt --tx-audio in.wav > /dev/null
mkdir elsewhere
ln -s "$work/Torvak.ini" elsewhere/linked.log
snapshot() { md5sum s.txt Torvak.ini HELLMSG1.TXT HELLRX1.HRX cap.hrx other.ini in.wav; }
before=$(snapshot)

# status | the words stderr must hold | the options
while IFS='|' read -r status words options; do
  [ -n "$status" ] || continue
  s=0
  eval "\"\$torvak\" $options" > out.txt 2> err.txt || s=$?
  [ "$s" -eq "$status" ] || fail "'$options': status $s, not $status: $(cat err.txt)"
  grep -q -- "$words" err.txt || fail "'$options': no '$words' in: $(cat err.txt)"
  [ "$(grep -c 'torvak:' err.txt)" -eq 1 ] || fail "'$options': not one line: $(cat err.txt)"
  [ "$(snapshot)" = "$before" ] || fail "'$options' changed a file"
  rm -f out.wav out.png out.log
done <<'EOF'
2|is the file of --rx-audio|--headless --script s.txt --rx-audio in.wav --tx-audio in.wav
2|is the file of --script|--headless --script s.txt --port-log s.txt
2|is the station's file Torvak.ini|--headless --script s.txt --port-log TORVAK.INI
2|is the station's file HELLRX2.HRX|--headless --script s.txt --port-log hellrx2.hrx
2|is the station's file Torvak.ini|--headless --script s.txt --port-log elsewhere/linked.log
2|is the file of --render's capture|--render HELLRX1.HRX HELLRX1.HRX
2|is the file of --settings|--render cap.hrx other.ini --settings other.ini
2|is the station's file HELLMSG1.TXT|--render cap.hrx HELLMSG1.TXT
2|are the same file|--headless --script s.txt --port-log out.wav --tx-audio out.wav
2|named .wav or .flac|--headless --script s.txt --tx-audio out.txt
2|--tone: takes a number|--headless --script s.txt --tx-audio out.wav --tone nan
2|--shift: takes a number|--headless --script s.txt --tx-audio out.wav --shift nan
2|--tx-edge-ms: takes a number|--headless --script s.txt --tx-audio out.wav --tx-edge-ms -nan
2|--slant: takes a number|--render cap.hrx out.png --slant nan
2|--tone: takes a number|--headless --script s.txt --rx-audio in.wav --tone inf
2|--rx-audio: takes a name|--headless --script s.txt --rx-audio ''
2|--tx-audio: takes a name|--headless --script s.txt --tx-audio ''
2|--port-log: takes a name|--headless --script s.txt --port-log ''
2|--settings: takes a name|--render cap.hrx out.png --settings ''
2|--count: takes a number of samples from 1|--render cap.hrx out.png --count -5
2|--count: takes a number of samples from 1|--render cap.hrx out.png --count 0
2|--from: takes a number of samples|--render cap.hrx out.png --from -1
2|is past the end of cap.hrx (4000 samples)|--render cap.hrx out.png --from 4000
1|cannot read the script /dev/zero: is a device|--headless --script /dev/zero
1|line 2: the output torvak.ini is the station's file Torvak.ini|--headless --script shot.txt
EOF

# The settings of a render come through the program's view of them: no temporary directory.
TMPDIR=/nonexistent "$torvak" --render cap.hrx out.png --settings other.ini > /dev/null 2> err.txt ||
  fail "a render with TMPDIR=/nonexistent: $(cat err.txt)"

# A script is a regular file of at most 16 MiB.
mkfifo script.fifo
s=0; timeout 10 "$torvak" --headless --script script.fifo 2> err.txt || s=$?
[ "$s" -eq 1 ] && grep -q "is a FIFO" err.txt || fail "a FIFO script: status $s, $(cat err.txt)"
head -c $((16 * 1024 * 1024 + 1)) /dev/zero | tr '\0' '#' > big.txt
s=0; "$torvak" --headless --script big.txt 2> err.txt || s=$?
[ "$s" -eq 1 ] && grep -q "larger than 16 MiB" err.txt || fail "a huge script: $(cat err.txt)"

# Station files that are not regular files are missing files, said once each: a FIFO
# message file, a FIFO capture, Torvak.ini a device, a replay file that is a FIFO. The run
# ends when its script does.
mkdir station && cd station
mkfifo HELLMSG1.TXT HELLRX1.HRX REPLAY.HRX
ln -s /dev/zero Torvak.ini
cat > run.txt <<'SCRIPT'
wait 1
key 1 ENTER
key ALT+1
wait 0.5
key F11
wait 0.5
key ESC
key 2 ENTER
type REPLAY.HRX
key ENTER
wait 0.5
screen replay.txt
key ESC
key ESC 4 ENTER
SCRIPT
s=0; timeout 10 "$torvak" --headless --script run.txt 2> err.txt || s=$?
[ "$s" -eq 0 ] || fail "a run among FIFOs: status $s: $(cat err.txt)"
for name in HELLMSG1.TXT HELLRX1.HRX REPLAY.HRX; do
  [ "$(grep -c "$name is a FIFO: not opened" err.txt)" -eq 1 ] || fail "$name: $(cat err.txt)"
  [ -p "$name" ] || fail "$name is no longer a FIFO"
done
[ "$(grep -c "Torvak.ini is a device: not opened" err.txt)" -eq 1 ] || fail "Torvak.ini: $(cat err.txt)"
grep -q "CANNOT FIND FILE: REPLAY.HRX" replay.txt || fail "the replay menu found a FIFO"
[ -L Torvak.ini ] || fail "Torvak.ini was replaced"

echo "refusals as expected"
