#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Learns the Feld-Hell fonts the reader matches against and writes learnt_fonts.cpp.

fldigi's fonts are learnt from its own transmissions: fldigi (through the fldigi peer's
make-tx-wav.sh) sends every printable character, each between spaces, in each of its 15
fonts, and the keying is read back off the half-dot grid. The station's own font is
taken from src/tables/glyph_table.cpp, whose digits say which half-dots it keys.

    learn_fonts.py [--peer DIR] [--wav-dir DIR] [--out FILE]

--wav-dir reuses (or keeps) the transmissions: FONT.wav for each font. Needs numpy.
"""

import argparse
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import wave

import numpy as np

FONTS = ["hell", "7x7", "7x7n", "dx", "fat", "little", "lo8", "low", "modern", "modern8",
         "narr", "real", "style", "vert", "wide"]
TEXT = " ".join(chr(c) for c in range(33, 127))
HALF_DOTS_PER_SECOND = 245.0
ROWS = 14
HERE = pathlib.Path(__file__).resolve().parent
REPO = HERE.parents[3]


def transmit(peer, font, path):
    subprocess.run([str(peer / "make-tx-wav.sh"), TEXT, str(path), "--font", font, "--no-meta"],
                   check=True, stdout=subprocess.DEVNULL)


def keyed_half_dots(path):
    """On/off per half-dot: fldigi starts on a column boundary at the file's first sample,
    and its edges lie inside the slots, so the middle half of each slot is never on a ramp."""
    with wave.open(str(path)) as w:
        rate = w.getframerate()
        x = np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16).astype(float) / 32768
    period = rate / HALF_DOTS_PER_SECOND
    count = int(len(x) / period)
    power = np.empty(count)
    for k in range(count):
        a = int(round((k + 0.25) * period))
        b = int(round((k + 0.75) * period))
        power[k] = np.mean(x[a:b] ** 2)
    return power > 0.25 * power.max()


def columns_of(keyed):
    count = len(keyed) // ROWS
    rows = keyed[: count * ROWS].reshape(count, ROWS)
    return [int(sum(int(bit) << r for r, bit in enumerate(column))) for column in rows]


def ink_groups(columns, joined_gap):
    """Runs of keyed columns, joining runs whose blank gap is at most `joined_gap`."""
    groups = []
    i = 0
    while i < len(columns):
        if columns[i] == 0:
            i += 1
            continue
        j = i
        while j < len(columns) and (columns[j] or any(columns[j + 1 : j + 1 + joined_gap])):
            j += 1
        groups.append(columns[i:j])
        i = j
    return groups


def learn_fldigi(path):
    """Glyph columns by character. Every character goes out as a blank column, its
    glyph and a blank column, a space as 5 blank columns; fldigi puts "..." before the
    text and after it, each dot 2 blank columns from its neighbours."""
    groups = ink_groups(columns_of(keyed_half_dots(path)), 3)
    chars = TEXT.split(" ")
    if len(groups) != len(chars):
        sys.exit(f"{path}: {len(groups)} glyphs for {len(chars)} characters")
    glyphs = dict(zip(chars, groups))
    dot = glyphs["."] + [0, 0]
    preamble = dot * 3
    if glyphs[chars[0]][: len(preamble)] != preamble or glyphs[chars[-1]][-len(preamble) :] != (
        [0, 0] + glyphs["."] + [0, 0] + glyphs["."] + [0, 0] + glyphs["."]
    ):
        sys.exit(f"{path}: no '...' around the text")
    glyphs[chars[0]] = glyphs[chars[0]][len(preamble) :]
    glyphs[chars[-1]] = glyphs[chars[-1]][: -len(preamble)]
    return [(ord(c), 0, 0, glyphs[c]) for c in chars]


def learn_station():
    """The station's glyphs: digits 0..3 per dot, 7 a column from the bottom up, 2 keying
    the lower half-dot and 1 the upper; each glyph is followed by 2 blank columns."""
    source = (REPO / "src/tables/glyph_table.cpp").read_text()
    glyphs = []
    for code, digits in re.findall(r'\{(\d+), "([0-3]*)E"\}', source):
        code = int(code)
        if code < 33:
            continue
        columns = []
        for start in range(0, len(digits), 7):
            column = 0
            for i, d in enumerate(digits[start : start + 7]):
                value = int(d)
                column |= (1 << (2 * i) if value & 2 else 0) | (2 << (2 * i) if value & 1 else 0)
            columns.append(column)
        lead = next(i for i, c in enumerate(columns) if c)
        trail = next(i for i, c in enumerate(reversed(columns)) if c)
        glyphs.append((code, lead, trail, columns[lead : len(columns) - trail]))
    return glyphs


def unique(glyphs):
    """A pattern sent for two characters (a font without lower case) reads as the first."""
    seen = set()
    kept = []
    for glyph in glyphs:
        key = tuple(glyph[3])
        if key in seen:
            continue
        seen.add(key)
        kept.append(glyph)
    return kept


def cpp_char(code):
    c = chr(code)
    return {"'": "'\\''", "\\": "'\\\\'"}.get(c, f"'{c}'")


def write(out, fonts):
    widest = max(len(g[3]) for _, _, glyphs in fonts for g in glyphs)
    lines = [
        "// Generated by learn_fonts.py from fldigi's transmissions in each of its fonts and from",
        "// the station's own font (tables/glyph_table.cpp). Do not edit; run the script again.",
        "// Columns are half-dot masks, bit 0 the first (lowest) half-dot of the column.",
        '#include "host/reader/learnt_fonts.h"',
        "",
        "namespace torvak::reader {",
        "",
        f"static_assert(kWidestGlyph >= {widest});",
        "",
        "namespace {",
        "",
    ]
    for name, gap, glyphs in fonts:
        ident = "k" + "".join(p.capitalize() for p in re.split(r"[^a-z0-9]", name)) + "Glyphs"
        lines.append(f"constexpr LearntGlyph {ident}[] = {{")
        for code, lead, trail, columns in glyphs:
            cols = ", ".join(f"0x{c:04x}" for c in columns)
            lines.append(f"    {{{cpp_char(code)}, {lead}, {trail}, {len(columns)}, {{{cols}}}}},")
        lines.append("};")
        lines.append("")
    lines.append("}  // namespace")
    lines.append("")
    lines.append("const std::array<LearntFont, kLearntFontCount> kLearntFonts{{")
    for name, gap, glyphs in fonts:
        ident = "k" + "".join(p.capitalize() for p in re.split(r"[^a-z0-9]", name)) + "Glyphs"
        lines.append(f'    {{"{name}", {gap}, {ident}}},')
    lines.append("}};")
    lines.append("")
    lines.append("}  // namespace torvak::reader")
    pathlib.Path(out).write_text("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    # The fldigi peer beside the repository (../shared/tools), unless FLDIGI_PEER names it.
    default_peer = HERE.parents[3].parent / "shared" / "tools" / "fldigi-peer"
    parser.add_argument("--peer", default=os.environ.get("FLDIGI_PEER", str(default_peer)))
    parser.add_argument("--wav-dir")
    parser.add_argument("--out", default=str(HERE / "learnt_fonts.cpp"))
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as temp:
        wav_dir = pathlib.Path(args.wav_dir or temp)
        wav_dir.mkdir(parents=True, exist_ok=True)
        fonts = [("station", 2, unique(learn_station()))]
        for font in FONTS:
            path = wav_dir / f"{font}.wav"
            if not path.exists():
                transmit(pathlib.Path(args.peer), font, path)
            fonts.append((font, 2, unique(learn_fldigi(path))))
    write(args.out, fonts)
    for name, _, glyphs in fonts:
        print(f"{name}: {len(glyphs)} glyphs")


if __name__ == "__main__":
    main()
