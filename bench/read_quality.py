#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How well `torvak --read` reads fldigi's Feld-Hell: the character error rate against
the SNR (in 2500 Hz) in white noise and in CCIR fading, for several of fldigi's fonts,
and three stations in one file.

    read_quality.py --out DIR [--fonts hell,fat,7x7] [--seeds 4] [--quick]

fldigi sends the text through the fldigi peer's make-tx-wav.sh (once per font, kept in
DIR); the channels come from the sensitivity tool's senslib (white noise; Watterson
"moderate" and "poor"). The error rate is the edit distance between what is read and
what was sent (fldigi's "..." before and after included) over the characters sent.
Needs numpy (/usr/bin/python3) and a built torvak (TORVAK=, default build/src/app/torvak).
"""

import argparse
import concurrent.futures
import json
import os
import pathlib
import subprocess
import sys

import numpy as np

# The peers' tools beside the repository (../shared/tools), unless TORVAK_TOOLS names them.
REPO = pathlib.Path(__file__).resolve().parent.parent
TOOLS = pathlib.Path(os.environ.get("TORVAK_TOOLS", str(REPO.parent / "shared" / "tools")))
sys.path.insert(0, str(TOOLS / "sensitivity"))
import senslib as L  # noqa: E402

TEXT = ("CQ CQ DE PA0XYZ PA0XYZ PSE K DL1ABC DE PA0XYZ GM OM TNX FER CALL UR RST 599 "
        "NAME JAN QTH AMSTERDAM HW? THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789 "
        "DL1ABC DE PA0XYZ K")
SENT = "..." + TEXT + "..."
TORVAK = os.environ.get("TORVAK", "build/src/app/torvak")
GRID = {
    "awgn": [-16, -15, -14, -13, -12, -11, -10, -8, -6],
    "moderate": [-12, -10, -8, -6, -4],
    "poor": [-12, -10, -8, -6, -4],
}
QUICK_GRID = {"awgn": [-13, -10], "poor": [-6]}


def distance(a, b):
    row = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        diagonal, row[0] = row[0], i
        for j in range(1, len(b) + 1):
            above = row[j]
            row[j] = min(row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1]))
            diagonal = above
    return row[len(b)]


def transmission(out, font, carrier=1000):
    path = out / f"tx_{font}_{carrier}.wav"
    if not path.exists():
        subprocess.run([str(TOOLS / "fldigi-peer/make-tx-wav.sh"), TEXT, str(path), "--font", font,
                        "--carrier", str(carrier)], check=True, stdout=subprocess.DEVNULL)
    return path


def read(path, tone=None):
    args = [TORVAK, "--read", str(path)] + (["--tone", str(tone)] if tone else [])
    lines = subprocess.run(args, check=True, capture_output=True, text=True).stdout.splitlines()
    return [(float(line.split(" ", 1)[0]), line.split(" ", 1)[1] if " " in line else "")
            for line in lines]


def one_point(job):
    out, font, kind, snr, seed = job
    sig = L.CleanSignal(str(transmission(out, font)))
    x, _ = L.make_channel(sig, kind, snr, seed)
    path = out / "wav" / f"{font}_{kind}_{snr}_{seed}.wav"
    L.write_wav(str(path), x)
    got = read(path)
    path.unlink()
    # Every line near the tone joined (a transmission read in pieces counts in full).
    text = " ".join(t for hz, t in got if abs(hz - 1000) < 30)
    return job, distance(text, SENT), len(SENT)


def three_stations(out, font, snr, seed):
    """Three of fldigi's transmissions at 600, 1000 and 1400 Hz, each at `snr`, starting
    0, 2 and 5 s into the file."""
    tones = (600, 1000, 1400)
    delays = (0, 2 * L.FS, 5 * L.FS)
    signals = [L.CleanSignal(str(transmission(out, font, tone))) for tone in tones]
    n = max(len(s.x) + d for s, d in zip(signals, delays))
    x = np.zeros(n)
    rng = np.random.default_rng(seed + 1000)
    for s, d in zip(signals, delays):
        x[d : d + len(s.x)] += s.x
    sigma = L.noise_sigma(signals[0].p_avg, snr)
    x = x + sigma * rng.standard_normal(n)
    x *= L.OUT_RMS / np.sqrt(np.mean(x ** 2))
    path = out / "wav" / f"three_{font}_{snr}_{seed}.wav"
    L.write_wav(str(path), x)
    got = read(path)
    path.unlink()
    rates = {}
    for tone in tones:
        text = " ".join(t for hz, t in got if abs(hz - tone) < 30)
        rates[tone] = distance(text, SENT) / len(SENT)
    return rates, len(got)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--fonts", default="hell,fat,7x7")
    parser.add_argument("--seeds", type=int, default=4)
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--grid", help='channels and SNRs, e.g. "awgn:-13,-10;poor:-6"')
    parser.add_argument("--no-three", action="store_true", help="leave out the three stations")
    args = parser.parse_args()
    out = pathlib.Path(args.out)
    (out / "wav").mkdir(parents=True, exist_ok=True)
    fonts = args.fonts.split(",")
    grid = QUICK_GRID if args.quick else GRID
    if args.grid:
        grid = {k: [int(v) for v in snrs.split(",")]
                for k, snrs in (part.split(":") for part in args.grid.split(";"))}
    seeds = range(1, (1 if args.quick else args.seeds) + 1)
    for font in fonts:
        transmission(out, font)
    jobs = [(out, f, k, s, seed) for f in fonts for k, snrs in grid.items() for s in snrs for seed in seeds]
    errors = {}
    with concurrent.futures.ProcessPoolExecutor(args.jobs) as pool:
        for (o, f, k, s, seed), wrong, total in pool.map(one_point, jobs):
            e = errors.setdefault((f, k, s), [0, 0])
            e[0] += wrong
            e[1] += total
    print(f"character error rate, fldigi's Feld-Hell, {len(list(seeds))} seeds x {len(SENT)} characters")
    for kind, snrs in grid.items():
        print(f"\n{kind}: SNR (dB in 2500 Hz) " + " ".join(f"{s:>6}" for s in snrs))
        for font in fonts:
            cells = " ".join(f"{100 * errors[(font, kind, s)][0] / errors[(font, kind, s)][1]:5.1f}%"
                             for s in snrs)
            print(f"  {font:<24} {cells}")
    results = {f"{f} {k} {s}": w / t for (f, k, s), (w, t) in errors.items()}
    for seed in [] if args.no_three else seeds:
        rates, lines = three_stations(out, fonts[0], -6, seed)
        print(f"\nthree stations at -6 dB (font {fonts[0]}, seed {seed}): "
              + ", ".join(f"{tone} Hz {100 * r:.1f}%" for tone, r in rates.items()) + f"; {lines} lines")
        results[f"three {seed}"] = rates
    (out / "read_quality.json").write_text(json.dumps(results, indent=1))


if __name__ == "__main__":
    main()
