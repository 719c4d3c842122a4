#!/usr/bin/python3
"""Whole-process times of two converter commands, paired and interleaved:
each round runs both (in a random order), and the figures are the medians of
each command's wall time and of the per-round ratio.

    bench/photos/pair_time.py BUILD/convert/tamvero-convert PICTURE [ROUNDS]

compares the default conversion of PICTURE to the wallpaper ("screen", Fill)
with the Floyd-Steinberg one.
"""

import os
import random
import statistics
import subprocess
import sys
import tempfile
import time


def run(args):
    start = time.perf_counter()
    subprocess.run(args, check=True)
    return time.perf_counter() - start


def main():
    convert, picture = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 30
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.bin")
        commands = {
            "default": [convert, "--fit", "fill", "screen", picture, out],
            "floyd-steinberg": [convert, "--fit", "fill", "--dither", "floyd-steinberg",
                                "screen", picture, out],
        }
        times = {name: [] for name in commands}
        ratios = []
        for _ in range(rounds):
            order = list(commands)
            random.shuffle(order)
            got = {name: run(commands[name]) for name in order}
            for name, t in got.items():
                times[name].append(t)
            ratios.append(got["default"] / got["floyd-steinberg"])
    for name, t in times.items():
        print(f"{name}: median {statistics.median(t) * 1000:.1f} ms")
    print(f"default / floyd-steinberg: median of the paired ratios {statistics.median(ratios):.2f}")


if __name__ == "__main__":
    main()
