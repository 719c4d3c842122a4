#!/usr/bin/python3
"""Whether the eyes marked by hand in eyes.csv are on the page with "Fill",
at the four page sizes, for the focus and for the even cut.

    bench/photos/eyes.py BUILD/bench/imageio/focus_crop [EARLIER/focus_crop]

focus_crop decodes and places each photo as the converter does and prints
the crop in picture pixels; an eye is on the page when its point lies inside.
Given a second focus_crop (an earlier build), its focus is shown beside.
"""

import csv
import os
import subprocess
import sys

PAGES = [(72, 28, "picture message"), (72, 14, "operator logo"), (112, 64, "screen"),
         (90, 40, "menu")]


def crops(tool, path, w, h):
    out = subprocess.run([tool, path, str(w), str(h)], check=True, capture_output=True,
                         text=True).stdout
    result = {}
    for line in out.splitlines():
        name, *box = line.split()
        result[name] = tuple(float(v) for v in box)
    return result


def main():
    tool = sys.argv[1]
    earlier = sys.argv[2] if len(sys.argv) > 2 else None
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "eyes.csv")) as f:
        rows = list(csv.DictReader(line for line in f if not line.startswith("#")))
    print("| photo | " + " | ".join(f"{name} {w} x {h}" for w, h, name in PAGES) + " |")
    print("|---" * (len(PAGES) + 1) + "|")
    totals = {"auto": 0, "earlier": 0, "centre": 0}
    count = 0
    for row in rows:
        eyes = [tuple(float(v) for v in eye.split()) for eye in row["eyes"].split(";")]
        cells = []
        for w, h, _ in PAGES:
            c = crops(tool, os.path.join(here, row["file"]), w, h)
            if earlier:
                c["earlier"] = crops(earlier, os.path.join(here, row["file"]), w, h)["auto"]
            shown = {}
            for focus in c.keys() & totals.keys():
                left, top, cw, ch = c[focus]
                n = sum(left <= x < left + cw and top <= y < top + ch for x, y in eyes)
                totals[focus] += n
                shown[focus] = f"{n}/{len(eyes)}"
            count += len(eyes)
            beside = f"earlier {shown['earlier']}, " if earlier else ""
            cells.append(f"{shown['auto']} ({beside}centred {shown['centre']})")
        print(f"| {row['file']} | " + " | ".join(cells) + " |")
    beside = f"earlier focus {totals['earlier']} of {count}, " if earlier else ""
    print(f"\neyes on the page: focus {totals['auto']} of {count}, {beside}"
          f"centred {totals['centre']} of {count}")


if __name__ == "__main__":
    main()
