#!/usr/bin/python3
"""Tone and structure of one-bit photos: tamvero-convert's methods beside
Pillow's and ImageMagick's Floyd-Steinberg, at 112 x 64 and 72 x 28 "Fill".

    bench/photos/measure.py BUILD/convert/tamvero-convert [--montage OUT.png]

Every result is compared with the photo's grey levels on the same centre crop,
scaled by area averaging (Pillow's BOX filter on the exact fractional crop):
once averaged on the sRGB values and once in linear light.

- tone: the mean squared error (grey levels 0 to 255) between the result and
  the reference after both are blurred by a Gaussian of sigma 1.5 pixels;
  the mean of the two references' figures.
- structure: the mean SSIM (Gaussian window of sigma 1.5, C1 = (0.01 * 255)^2,
  C2 = (0.03 * 255)^2, population statistics) of the unblurred result against
  the reference; the mean of the two references' figures.

The blur is cut at a radius of 5 pixels and, near the edges, weighs only the
pixels inside the picture (the weights renormalised). SSIM's window is cut at
the same radius and its mean is taken over the windows wholly inside the
picture, as SSIM's authors' reference code and scikit-image take it; with
--ssim-renormalised, over every pixel's window instead, renormalised at the
edges like the blur.

With --frontier BUILD/bench/dither/search_frontier, the search is also run at
structure weights given directly (on the linear-light reference rounded to
grey levels, which is what the converter scales; or, with --frontier-target
mean, on the mean of the two references), plain and after simulated
annealing, which shows the trade the weight makes and how far the search's
pages are from the best it can find.
"""

import argparse
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

import numpy as np
from PIL import Image, ImageOps

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = [(112, 64, "screen"), (72, 28, "picture-message")]
RADIUS = 5
SIGMA = 1.5
SSIM_INSIDE_ONLY = True  # --ssim-renormalised turns it off


def photos():
    return sorted(f for f in os.listdir(HERE) if f.endswith(".jpg"))


def low_contrast(photo, tmp):
    """The photo squeezed into the middle 40 % of the grey levels (ImageMagick's
    +level 30%,70%), as a dull photo is: the automatic method must still take
    it for a photo."""
    out = os.path.join(tmp, "low-" + photo)
    subprocess.run(["convert", os.path.join(HERE, photo), "+level", "30%,70%", "-quality", "95",
                    out], check=True)
    return out


def gaussian_mean(a, weights_2d=None):
    """Renormalised Gaussian local mean, separable."""
    x = np.arange(-RADIUS, RADIUS + 1)
    k = np.exp(-(x * x) / (2 * SIGMA * SIGMA))

    def one_axis(v, axis):
        out = np.zeros_like(v, dtype=np.float64)
        n = v.shape[axis]
        for d, w in zip(x, k):
            lo, hi = max(0, -d), min(n, n - d)
            src = [slice(None)] * 2
            dst = [slice(None)] * 2
            src[axis] = slice(lo + d, hi + d)
            dst[axis] = slice(lo, hi)
            out[tuple(dst)] += w * v[tuple(src)]
        return out

    ones = np.ones_like(a, dtype=np.float64)
    norm = one_axis(one_axis(ones, 0), 1)
    return one_axis(one_axis(a.astype(np.float64), 0), 1) / norm


def tone(result, reference):
    d = gaussian_mean(result) - gaussian_mean(reference)
    return float(np.mean(d * d))


def ssim(result, reference):
    x = result.astype(np.float64)
    y = reference.astype(np.float64)
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    mx, my = gaussian_mean(x), gaussian_mean(y)
    vx = gaussian_mean(x * x) - mx * mx
    vy = gaussian_mean(y * y) - my * my
    cxy = gaussian_mean(x * y) - mx * my
    s = ((2 * mx * my + c1) * (2 * cxy + c2)) / ((mx * mx + my * my + c1) * (vx + vy + c2))
    if SSIM_INSIDE_ONLY:
        s = s[RADIUS:-RADIUS, RADIUS:-RADIUS]
    return float(np.mean(s))


def contrast_structure(result, reference):
    """SSIM without its luminance term: (2 cov + C2) / (var x + var y + C2)."""
    x = result.astype(np.float64)
    y = reference.astype(np.float64)
    c2 = (0.03 * 255) ** 2
    mx, my = gaussian_mean(x), gaussian_mean(y)
    vx = gaussian_mean(x * x) - mx * mx
    vy = gaussian_mean(y * y) - my * my
    cxy = gaussian_mean(x * y) - mx * my
    s = (2 * cxy + c2) / (vx + vy + c2)
    if SSIM_INSIDE_ONLY:
        s = s[RADIUS:-RADIUS, RADIUS:-RADIUS]
    return float(np.mean(s))


def netpbm_fs(reference, tmp):
    """netpbm's pamditherbw -fs (it dithers linear light) of the page-sized
    sRGB grey."""
    h, w = reference.shape
    pgm = os.path.join(tmp, "ref.pgm")
    with open(pgm, "wb") as f:
        f.write(f"P5\n{w} {h}\n255\n".encode())
        f.write(np.clip(np.rint(reference), 0, 255).astype(np.uint8).tobytes())
    pam = subprocess.run(["pamditherbw", "-fs", pgm], capture_output=True, check=True).stdout
    out = subprocess.run(["pamtopnm"], input=pam, capture_output=True, check=True).stdout
    pbm = os.path.join(tmp, "fs.pbm")
    with open(pbm, "wb") as f:
        f.write(out)
    return as_grey(pbm)


def linear_light_table(convert):
    """Tone against the linear luminance, structure as SSIM's contrast-structure
    term against the sRGB grey, with "Linear light" on."""
    methods = [("netpbm pamditherbw -fs", None),
               ("floyd-steinberg", ["--dither", "floyd-steinberg"]),
               ("floyd-steinberg, linear light", ["--dither", "floyd-steinberg", "--linear-light"]),
               ("auto (default)", []),
               ("auto, linear light", ["--linear-light"]),
               ("best, detail 100, linear light", ["--detail", "100", "--linear-light"])]
    rows = {}
    with tempfile.TemporaryDirectory() as tmp:
        for w, h, kind in SIZES:
            for photo in photos():
                path = os.path.join(HERE, photo)
                srgb, linear = references(path, w, h)
                light = srgb_to_linear(linear) * 255.0
                for name, args in methods:
                    r = (netpbm_fs(linear, tmp) if args is None
                         else tamvero(convert, kind, path, args, tmp))
                    rows.setdefault((w, h, name), []).append(
                        (tone(r, light), np.mean([contrast_structure(r, ref)
                                                  for ref in (srgb, linear)])))
    print("\n| size | method | tone against linear light | contrast-structure |")
    print("|---|---|---|---|")
    for (w, h, name), v in rows.items():
        print(f"| {w} x {h} | {name} | {np.mean([x[0] for x in v]):.1f} | "
              f"{np.mean([x[1] for x in v]):.3f} |")


def crop_box(image, w, h):
    """The centre crop of the page's proportions, in picture pixels."""
    iw, ih = image.size
    if iw * h > ih * w:  # wider than the page: cut left and right
        cw = ih * w / h
        return ((iw - cw) / 2, 0, (iw + cw) / 2, ih)
    ch = iw * h / w
    return (0, (ih - ch) / 2, iw, (ih + ch) / 2)


def srgb_to_linear(v):
    v = v / 255.0
    return np.where(v <= 0.04045, v / 12.92, ((v + 0.055) / 1.055) ** 2.4)


def linear_to_srgb(v):
    v = np.where(v <= 0.0031308, v * 12.92, 1.055 * np.power(np.maximum(v, 0), 1 / 2.4) - 0.055)
    return np.clip(v * 255.0, 0, 255)


def references(path, w, h):
    """The photo's grey levels on the page's crop, two ways: Pillow's grey
    (Rec. 601 weights on the sRGB values) averaged on those values; and the
    luminance (Rec. 709 weights on linear light) averaged in linear light."""
    photo = Image.open(path).convert("RGB")
    grey = photo.convert("L")
    box = crop_box(grey, w, h)
    srgb = np.asarray(grey.resize((w, h), Image.BOX, box=box), dtype=np.float64)
    rgb = srgb_to_linear(np.asarray(photo, dtype=np.float64))
    light = rgb @ np.array([0.2126, 0.7152, 0.0722])
    lin = Image.fromarray(light.astype(np.float32), "F")
    linear = linear_to_srgb(np.asarray(lin.resize((w, h), Image.BOX, box=box), dtype=np.float64))
    return srgb, linear


def pillow(path, w, h):
    im = ImageOps.fit(Image.open(path).convert("RGB"), (w, h), Image.LANCZOS)
    return np.asarray(im.convert("L").convert("1").convert("L"), dtype=np.float64)


def as_grey(path):
    a = np.asarray(Image.open(path).convert("L"), dtype=np.float64)
    return np.where(a >= 128, 255.0, 0.0)


def imagemagick(path, w, h, tmp):
    out = os.path.join(tmp, "im.png")
    subprocess.run(["convert", path, "-resize", f"{w}x{h}^", "-gravity", "center", "-extent",
                    f"{w}x{h}", "-colorspace", "Gray", "-dither", "FloydSteinberg", "-monochrome",
                    out], check=True)
    return as_grey(out)


def tamvero(convert, kind, path, args, tmp):
    out = os.path.join(tmp, "t.bmp")
    # The references are centre crops: the same cut, not the focus.
    subprocess.run([convert, "--fit", "fill", "--focus", "centre", *args, kind, path, out],
                   check=True)
    return as_grey(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("convert")
    parser.add_argument("--montage")
    parser.add_argument("--ssim-renormalised", action="store_true",
                        help="average SSIM over every pixel's window, renormalised at the edges")
    parser.add_argument("--frontier", metavar="SEARCH_FRONTIER")
    parser.add_argument("--frontier-target", choices=["linear", "mean"], default="linear")
    parser.add_argument("--linear-light", action="store_true",
                        help="only the linear-light table: tone against linear luminance")
    parser.add_argument("--low-contrast", action="store_true",
                        help="measure each photo's low-contrast variant (+level 30%%,70%%)")
    parser.add_argument("--per-photo", action="store_true",
                        help="also each photo's tone and structure, for comparing two trees")
    parser.add_argument("--method", action="append", default=[],
                        help="NAME=ARGS, e.g. 'detail-100=--dither best --detail 100'")
    opts = parser.parse_args()
    global SSIM_INSIDE_ONLY
    SSIM_INSIDE_ONLY = not opts.ssim_renormalised
    if opts.linear_light:
        linear_light_table(opts.convert)
        return
    methods = [("pillow-fs", None), ("imagemagick", None),
               ("floyd-steinberg", ["--dither", "floyd-steinberg"]),
               ("auto (default)", []),
               ("best, detail 0", ["--detail", "0"]),
               ("best, detail 100", ["--detail", "100"]),
               ("threshold", ["--dither", "threshold"])]
    for m in opts.method:
        name, _, args = m.partition("=")
        methods.append((name, args.split()))
    rows = {}
    per_photo = []
    pictures = {}
    with tempfile.TemporaryDirectory() as tmp:
        for w, h, kind in SIZES:
            for photo in photos():
                path = low_contrast(photo, tmp) if opts.low_contrast else os.path.join(HERE, photo)
                refs = references(path, w, h)
                pictures[(w, photo, "reference")] = refs[1]
                for name, args in methods:
                    if name == "pillow-fs":
                        r = pillow(path, w, h)
                    elif name == "imagemagick":
                        r = imagemagick(path, w, h, tmp)
                    else:
                        r = tamvero(opts.convert, kind, path, args, tmp)
                    pictures[(w, photo, name)] = r
                    t = np.mean([tone(r, ref) for ref in refs])
                    s = np.mean([ssim(r, ref) for ref in refs])
                    rows.setdefault((w, h, name), []).append((t, s))
                    if opts.per_photo:
                        per_photo.append((w, h, photo, name, t, s))
    if per_photo:
        print("| size | photo | method | tone | structure |")
        print("|---|---|---|---|---|")
        for w, h, photo, name, t, s in per_photo:
            print(f"| {w} x {h} | {photo} | {name} | {t:.2f} | {s:.4f} |")
        print()
    print("| size | method | tone (MSE, lower is better) | structure (SSIM) |")
    print("|---|---|---|---|")
    for (w, h, name), v in rows.items():
        t = np.mean([x[0] for x in v])
        s = np.mean([x[1] for x in v])
        print(f"| {w} x {h} | {name} | {t:.1f} | {s:.3f} |")
    both = {}
    for (w, h, name), v in rows.items():
        both.setdefault(name, []).extend(v)
    print("\n| both sizes | tone | structure |")
    print("|---|---|---|")
    for name, v in both.items():
        print(f"| {name} | {np.mean([x[0] for x in v]):.1f} | {np.mean([x[1] for x in v]):.3f} |")
    if opts.montage:
        write_montage(opts.montage, pictures, [n for n, _ in methods])
    if opts.frontier:
        frontier(opts.frontier, opts.frontier_target)


# (structure weight, annealing sweeps, hottest temperature)
FRONTIER = [(2000, 0, 0), (3000, 0, 0), (4500, 0, 0), (6000, 0, 0), (7000, 0, 0),
            (10000, 0, 0), (7000, 300, 1000), (7000, 1000, 2000)]


def search_page(tool, target, weight, sweeps, hot):
    h, w = target.shape
    grey = np.clip(np.rint(target), 0, 255).astype(np.uint8)
    args = [tool, str(weight)] + ([str(sweeps), str(hot)] if sweeps else [])
    out = subprocess.run(args, input=f"P5\n{w} {h}\n255\n".encode() + grey.tobytes(),
                         capture_output=True, check=True).stdout
    return np.frombuffer(out[-w * h:], np.uint8).reshape(h, w).astype(np.float64)


def frontier(tool, target):
    cases = [(w, h, p, references(os.path.join(HERE, p), w, h)) for w, h, _ in SIZES
             for p in photos()]
    print("\n| structure weight | annealing sweeps | tone | structure |")
    print("|---|---|---|---|")
    for weight, sweeps, hot in FRONTIER:
        def one(case):
            refs = case[3]
            t = refs[1] if target == "linear" else (refs[0] + refs[1]) / 2
            r = search_page(tool, t, weight, sweeps, hot)
            return (np.mean([tone(r, ref) for ref in refs]),
                    np.mean([ssim(r, ref) for ref in refs]))
        with ThreadPoolExecutor(4) as pool:
            v = list(pool.map(one, cases))
        t = np.mean([x[0] for x in v])
        s = np.mean([x[1] for x in v])
        print(f"| {weight} | {sweeps} | {t:.1f} | {s:.4f} |", flush=True)


def write_montage(out, pictures, names):
    """One row per photo and size: the reference, then each method, at 3x."""
    zoom, gap = 3, 4
    columns = ["reference"] + names
    rows = sorted({(w, p) for (w, p, _) in pictures}, key=lambda k: (-k[0], k[1]))
    cell_w = 112 * zoom + gap
    row_h = [pictures[(w, p, "reference")].shape[0] * zoom + gap for w, p in rows]
    sheet = Image.new("L", (cell_w * len(columns), sum(row_h)), 160)
    y = 0
    for (w, p), rh in zip(rows, row_h):
        for i, c in enumerate(columns):
            a = np.clip(pictures[(w, p, c)], 0, 255).astype(np.uint8)
            im = Image.fromarray(a, "L")
            im = im.resize((im.width * zoom, im.height * zoom), Image.NEAREST)
            sheet.paste(im, (i * cell_w, y))
        y += rh
    sheet.save(out)
    print("\ncolumns:", ", ".join(columns), file=sys.stderr)


if __name__ == "__main__":
    main()
