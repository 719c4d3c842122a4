#!/usr/bin/python3
"""Texture in smooth areas: how clustered each method's black and white are
where the scaled photo is smooth, beside Floyd-Steinberg's on the same page.

    bench/photos/texture.py BUILD/convert/tamvero-convert [--soft] [--low-contrast]
        [--show DIR]

The scaled source is measure.py's linear-light reference (the photo's
luminance averaged in linear light over the page's centre crop, back in sRGB
grey levels and rounded, as the converter scales it). A pixel is smooth when
the spread of the source's grey levels over the 5 x 5 window centred on it
(only the window's pixels inside the page) is under 2 grey levels, the spread
being their standard deviation (the population's, over the window's pixels);
the table also gives the stricter spread max - min under 2, which at these
page sizes takes in almost nothing.

In those pixels the less frequent colour is the one a page true to the tone
has less of there: white where the source is darker than mid grey (level
under 128), black elsewhere. The figure is the mean size, in pixels, of the
4-connected patches of smooth pixels of their less frequent colour: 1 when
every dot stands alone, as in error diffusion's blue noise; larger where dots
merge into dashes and mazes. Patches and pixels are pooled over the nine
photos of a size.

With --soft every photo is first blurred (a Gaussian of sigma 1.5 page
pixels, at the photo's own scale), the stand-in for an out-of-focus photo,
which gives the smooth areas many more pixels. With --low-contrast every
photo is first squeezed into the middle 40 % of the grey levels, as
measure.py --low-contrast does.
"""

import argparse
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402  (the references, the converter's runs)

METHODS = [("floyd-steinberg", ["--dither", "floyd-steinberg"]),
           ("best, detail 0", ["--dither", "best", "--detail", "0"]),
           ("best, detail 50 (default)", ["--dither", "best"]),
           ("best, detail 100", ["--dither", "best", "--detail", "100"])]


def window_stack(levels):
    """The 25 levels of each pixel's 5 x 5 window, NaN where it leaves the page."""
    h, w = levels.shape
    pad = np.pad(levels.astype(np.float64), 2, mode="constant", constant_values=np.nan)
    return np.stack([pad[dy:dy + h, dx:dx + w] for dy in range(5) for dx in range(5)])


def smooth_masks(levels):
    """(standard deviation under 2, max - min under 2) over each 5 x 5 window."""
    s = window_stack(levels)
    return np.nanstd(s, axis=0) < 2, (np.nanmax(s, axis=0) - np.nanmin(s, axis=0)) < 2


def patches(black, levels, smooth):
    """(pixels, patches) of the less frequent colour among the smooth pixels,
    4-connected."""
    h, w = levels.shape
    minority = np.where(levels < 128, ~black, black) & smooth
    seen = np.zeros_like(minority)
    pixels = count = 0
    for y in range(h):
        for x in range(w):
            if not minority[y, x] or seen[y, x]:
                continue
            count += 1
            seen[y, x] = True
            stack = [(y, x)]
            while stack:
                cy, cx = stack.pop()
                pixels += 1
                for ny, nx in ((cy - 1, cx), (cy + 1, cx), (cy, cx - 1), (cy, cx + 1)):
                    if 0 <= ny < h and 0 <= nx < w and minority[ny, nx] and not seen[ny, nx]:
                        seen[ny, nx] = True
                        stack.append((ny, nx))
    return pixels, count


def soft(photo, w, h, tmp):
    """The photo blurred by sigma 1.5 page pixels."""
    im = Image.open(photo)
    scale = min(im.width / w, im.height / h)  # photo pixels per page pixel under Fill
    out = os.path.join(tmp, "soft-" + os.path.basename(photo))
    subprocess.run(["convert", photo, "-blur", f"0x{1.5 * scale:.2f}", "-quality", "95", out],
                   check=True)
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("convert")
    parser.add_argument("--soft", action="store_true", help="blur every photo first")
    parser.add_argument("--low-contrast", action="store_true",
                        help="squeeze every photo first (+level 30%%,70%%, as measure.py)")
    parser.add_argument("--show", metavar="DIR",
                        help="write each page beside its smooth mask, at 5 x, into DIR")
    parser.add_argument("--method", action="append", default=[],
                        help="NAME=ARGS, e.g. 'detail-75=--dither best --detail 75'")
    opts = parser.parse_args()
    methods = list(METHODS)
    for m in opts.method:
        name, _, args = m.partition("=")
        methods.append((name, args.split()))
    sums = {}
    with tempfile.TemporaryDirectory() as tmp:
        for w, h, kind in measure.SIZES:
            for photo in measure.photos():
                path = os.path.join(measure.HERE, photo)
                if opts.low_contrast:
                    path = measure.low_contrast(photo, tmp)
                if opts.soft:
                    path = soft(path, w, h, tmp)
                levels = np.rint(measure.references(path, w, h)[1])
                by_std, by_range = smooth_masks(levels)
                shown = []
                for name, args in methods:
                    black = measure.tamvero(opts.convert, kind, path, args, tmp) < 128
                    for spread, mask in (("std", by_std), ("max-min", by_range)):
                        p, c = patches(black, levels, mask)
                        s = sums.setdefault((w, h, name, spread), [0, 0, 0])
                        s[0] += p
                        s[1] += c
                        s[2] += int(mask.sum())
                    shown.append(np.where(black, 0, 255))
                if opts.show:
                    marked = np.where(by_std, 160, 255)
                    row = np.concatenate([marked] + shown, axis=1).astype(np.uint8)
                    im = Image.fromarray(row, "L")
                    im = im.resize((im.width * 5, im.height * 5), Image.NEAREST)
                    im.save(os.path.join(opts.show, f"{w}x{h}-{photo[:-4]}.png"))
    print("| size | method | spread | smooth pixels | patches | mean patch |")
    print("|---|---|---|---:|---:|---:|")
    for (w, h, name, spread), (p, c, n) in sums.items():
        print(f"| {w} x {h} | {name} | {spread} under 2 | {n} | {c} | {p / max(c, 1):.3f} |")
    print("\n| size | spread | method | mean patch | Floyd-Steinberg's | goal: no larger |")
    print("|---|---|---|---:|---:|---|")
    for w, h, _ in measure.SIZES:
        for spread in ("std", "max-min"):
            p, c, _ = sums[(w, h, "floyd-steinberg", spread)]
            fs = p / max(c, 1)
            for name, _ in methods[1:]:
                q, d, _ = sums[(w, h, name, spread)]
                mine = q / max(d, 1)
                print(f"| {w} x {h} | {spread} | {name} | {mine:.3f} | {fs:.3f} | "
                      f"{'met' if mine <= fs else 'not met'} |")


if __name__ == "__main__":
    main()
