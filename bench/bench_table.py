#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints one table of every benchmark: Google Benchmark JSON files, and the headless
run figures that scripts/bench.sh measured (lines "name<TAB>figure")."""
import json
import sys


def figure(bench):
    unit = bench.get("time_unit", "ns")
    text = f'{bench["real_time"]:.4g} {unit} wall, {bench["cpu_time"]:.4g} {unit} CPU'
    extras = []
    for key, value in bench.items():
        if key in ("items_per_second", "bytes_per_second"):
            extras.append(f"{value / 1e6:.3g} M{key.split('_')[0]}/s")
        elif key not in KNOWN and isinstance(value, (int, float)):
            extras.append(f"{key} {value:.4g}")
    return text + ("; " + ", ".join(extras) if extras else "")


KNOWN = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads",
         "iterations", "real_time", "cpu_time", "time_unit", "family_index",
         "per_family_instance_index", "aggregate_name", "aggregate_unit", "label"}


def main(args):
    rows = []
    for path in args:
        if path.endswith(".json"):
            with open(path) as f:
                data = json.load(f)
            program = path.rsplit("/", 1)[-1].removesuffix(".json")
            for bench in data.get("benchmarks", []):
                if bench.get("run_type") == "aggregate":
                    continue
                rows.append((f"{program}: {bench['name']}", figure(bench)))
        else:
            with open(path) as f:
                for line in f:
                    if "\t" in line:
                        name, value = line.rstrip("\n").split("\t", 1)
                        rows.append((name, value))
    width = max((len(name) for name, _ in rows), default=4)
    print(f"| {'what'.ljust(width)} | figure |")
    print(f"|{'-' * (width + 2)}|--------|")
    for name, value in rows:
        print(f"| {name.ljust(width)} | {value} |")


if __name__ == "__main__":
    main(sys.argv[1:])
