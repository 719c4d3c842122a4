#!/usr/bin/python3
"""Candidate measures for "Fill"'s focus, tried on eyes.csv before one is
built in: a copy of FindFocus in numpy over the same cells (focus_crop tells
the grid), its weight per cell swapped for each candidate, and the eyes on
the page counted at the four page sizes as eyes.py counts them.

    bench/photos/focus_variants.py BUILD/bench/imageio/focus_crop

The cells are taken from Pillow's decoding, not the program's, so "contrast
alone" may differ from the program's place by a fraction of a pixel.
"""

import csv
import os
import subprocess
import sys

import numpy as np
from PIL import Image

from eyes import PAGES

HERE = os.path.dirname(os.path.abspath(__file__))


def linear(v):
    v = v / 255.0
    return np.where(v <= 0.04045, v / 12.92, ((v + 0.055) / 1.055) ** 2.4)


def mean_over_cells(values, cw, ch, cols, rows):
    h, w = values.shape[:2]
    pad = np.zeros((rows * ch, cols * cw) + values.shape[2:])
    count = np.zeros((rows * ch, cols * cw))
    pad[:h, :w] = values
    count[:h, :w] = 1
    sums = pad.reshape((rows, ch, cols, cw) + values.shape[2:]).sum(axis=(1, 3))
    n = count.reshape(rows, ch, cols, cw).sum(axis=(1, 3))
    return sums / (n[..., None] if values.ndim == 3 else n)


def fill_crop(width, height, pw, ph):
    s = max(pw / width, ph / height)
    return min(width, pw / s), min(height, ph / s)


def find_focus(cells, width, height, cw, ch, pw, ph, weigh):
    """FindFocus, with the cell's weight from weigh(contrast, cells, grey)."""
    light = cells["light"]
    grey = np.floor(np.sqrt(np.clip(light, 0, 1)) * 255 + 0.5).astype(np.int64)
    rows = grey.shape[0]
    sw, sh = fill_crop(width, height, pw, ph)
    across = sw < width - 1e-9
    if not across and not sh < height - 1e-9:
        return 500, 500
    g = np.pad(grey, 1, mode="edge")
    contrast = np.abs(g[1:-1, 2:] - g[1:-1, :-2]) + np.abs(g[2:, 1:-1] - g[:-2, 1:-1])
    contrast = np.where(contrast < 8, 0, contrast).astype(np.float64)
    weight = weigh(contrast, cells, grey)
    profile = np.floor(weight.sum(axis=0) if across else weight.sum(axis=1)).astype(np.int64)
    n = len(profile)
    cell, size, cropped = (cw, width, sw) if across else (ch, height, sh)
    window = int(min(max(round(cropped / cell), 1), n))
    chosen = profile if across else profile * (rows - np.arange(rows)) // rows

    def prefix(p):
        return np.concatenate([[0], np.cumsum(p)])

    chosen_sums, even_sums = prefix(chosen), prefix(profile)

    def total(p, s):
        return p[s + window] - p[s]

    last = n - window
    best = last // 2
    for s in range(last + 1):
        a, b = total(chosen_sums, s), total(chosen_sums, best)
        if a > b or (a == b and abs(2 * s - last) < abs(2 * best - last)):
            best = s
    for p in (chosen_sums, even_sums):
        if total(p, best) in (total(p, last // 2), total(p, (last + 1) // 2)):
            return 500, 500
    i = np.arange(best, best + window)
    place = int(min(max(round(1000 * (profile[i] * (2 * i + 1)).sum() /
                              (2 * profile[i].sum()) * cell / size), 0), 1000))
    return (place, 500) if across else (500, place)


def crop_start(size, crop, focus):
    return (size - crop) / 2 if focus == 500 else min(max(size * focus / 1000 - crop / 2, 0),
                                                       size - crop)


def spread(values):
    return values.max(axis=2) - values.min(axis=2)


def fine(grey):
    """How far a cell is from the mean of its eight neighbours."""
    p = np.pad(grey, 1, mode="edge").astype(np.float64)
    around = (p[:-2, :-2] + p[:-2, 1:-1] + p[:-2, 2:] + p[1:-1, :-2] + p[1:-1, 2:] + p[2:, :-2] +
              p[2:, 1:-1] + p[2:, 2:]) / 8
    return np.abs(grey - around)


def coarse(grey):
    """Contrast across three cells each way."""
    p = np.pad(grey, 3, mode="edge").astype(np.float64)
    return np.abs(p[3:-3, 6:] - p[3:-3, :-6]) + np.abs(p[6:, 3:-3] - p[:-6, 3:-3])


CANDIDATES = [("contrast alone (the program before chroma)", lambda c, cells, g: c)]
for d in (16, 32, 64, 128):
    CANDIDATES.append((f"contrast x (1 + chroma / {d})",
                       lambda c, cells, g, d=d: c * (1 + cells["chroma"] / d)))
for d in (32, 64):
    CANDIDATES.append((f"contrast + chroma above its median / {d}",
                       lambda c, cells, g, d=d: c + 32 / d * np.maximum(
                           cells["chroma"] - np.median(cells["chroma"]), 0)))
for t in (2, 4, 8):
    CANDIDATES.append((f"fine detail alone, from {t} levels",
                       lambda c, cells, g, t=t: np.where(fine(g) >= t, fine(g), 0)))
CANDIDATES.append(("contrast x fine detail (to 16)",
                   lambda c, cells, g: c * np.minimum(fine(g), 16) / 16))
CANDIDATES.append(("contrast x fine over coarse",
                   lambda c, cells, g: c * np.minimum(1, 3 * c / np.maximum(coarse(g), 1))))
CANDIDATES.append(("contrast x (1 + chroma / 32) x fine detail (to 8)",
                   lambda c, cells, g: c * (1 + cells["chroma"] / 32) * np.minimum(fine(g), 8) / 8))
CANDIDATES.append(("contrast x (1 + chroma / 32) x fine over coarse",
                   lambda c, cells, g: c * (1 + cells["chroma"] / 32) *
                   np.minimum(1, 3 * c / np.maximum(coarse(g), 1))))


def main():
    tool = sys.argv[1]
    with open(os.path.join(HERE, "eyes.csv")) as f:
        rows = list(csv.DictReader(line for line in f if not line.startswith("#")))
    photos = []
    for row in rows:
        path = os.path.join(HERE, row["file"])
        rgb = np.asarray(Image.open(path).convert("RGB"), dtype=np.float64)
        lin = linear(rgb)
        light = 0.2126 * lin[..., 0] + 0.7152 * lin[..., 1] + 0.0722 * lin[..., 2]
        eyes = [tuple(float(v) for v in eye.split()) for eye in row["eyes"].split(";")]
        pages = []
        for pw, ph, _ in PAGES:
            out = subprocess.run([tool, path, str(pw), str(ph)], check=True, capture_output=True,
                                 text=True).stdout
            cw, ch, cols, rws = (int(v) for v in next(
                line for line in out.splitlines() if line.startswith("grid")).split()[1:])
            cells = {"light": mean_over_cells(light, cw, ch, cols, rws),
                     "chroma": mean_over_cells(spread(rgb), cw, ch, cols, rws)}
            pages.append((pw, ph, cw, ch, cells))
        photos.append((row["file"], rgb.shape[1], rgb.shape[0], eyes, pages))
    count = sum(4 * len(p[3]) for p in photos)
    print(f"| weight of a cell | eyes on the page, of {count} |")
    print("|---|---:|")
    for name, weigh in CANDIDATES:
        shown = 0
        for _, width, height, eyes, pages in photos:
            for pw, ph, cw, ch, cells in pages:
                fx, fy = find_focus(cells, width, height, cw, ch, pw, ph, weigh)
                sw, sh = fill_crop(width, height, pw, ph)
                left, top = crop_start(width, sw, fx), crop_start(height, sh, fy)
                shown += sum(left <= x < left + sw and top <= y < top + sh for x, y in eyes)
        print(f"| {name} | {shown} |")


if __name__ == "__main__":
    main()
