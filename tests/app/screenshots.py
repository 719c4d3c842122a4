#!/usr/bin/env python3
"""Screenshots of the editor's four pages with some painting, under Xvfb.

    tests/app/screenshots.py BUILD_DIR OUT_DIR

For each page, runs the editor on a fresh virtual display (through
../shared/tools/shot), paints with real X pointer events (xdotool) and saves
OUT_DIR/page-N.png. Needs xvfb, imagemagick and xdotool.
"""
import math
import os
import subprocess
import sys
import time

TITLE = "Tamvero for LG B1300"
MENU_BAR = 16  # the menu bar's height with the window font
# Window coordinates of each page's tab and zoomed view, and the view's cells.
TABS = [(44, 35), (113, 35), (171, 35), (223, 35)]
VIEWS = [((131, 164), (72, 28)), ((131, 190), (72, 14)), ((26, 63), (112, 64)),
         ((82, 127), (90, 40))]
WHITE = (616 + 110, 360 + 40)  # the "Белый" item


def xdo(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def drag(window, points):
    """A left-button drag through the cells, one pointer event per cell."""
    (x0, y0), _ = VIEWS[PAGE]
    first = True
    for cx, cy in points:
        xdo("mousemove", "--window", window, x0 + 5 * cx + 2, y0 + 5 * cy + 2)
        if first:
            xdo("mousedown", 1)
            first = False
    xdo("mouseup", 1)


def drive(page):
    editor = subprocess.Popen([os.path.join(BUILD, "app", "tamvero")])
    window = subprocess.run(["xdotool", "search", "--sync", "--name", TITLE],
                            capture_output=True, text=True, check=True).stdout.split()[0]
    time.sleep(0.5)
    xdo("mousemove", "--window", window, *TABS[page])
    xdo("click", 1)
    w, h = VIEWS[page][1]
    # A frame round the picture, a circle and a sine wave.
    drag(window, [(x, 0) for x in range(w)] + [(w - 1, y) for y in range(h)] +
         [(x, h - 1) for x in reversed(range(w))] + [(0, y) for y in reversed(range(h))])
    r = h // 2 - 3
    drag(window, [(round(w / 4 + r * math.cos(t / 40 * 2 * math.pi)),
                   round(h / 2 + r * math.sin(t / 40 * 2 * math.pi))) for t in range(41)])
    drag(window, [(x, round(h / 2 + (h / 3) * math.sin(x / 6))) for x in range(w // 2, w - 2)])
    # Some cells painted white again.
    xdo("mousemove", "--window", window, *WHITE)
    xdo("click", 1)
    drag(window, [(x, h // 2) for x in range(w // 2, w - 2)])
    xdo("mousemove", "--window", window, 700, 250)
    editor.wait()


if __name__ == "__main__":
    if sys.argv[1] == "--drive":
        BUILD, PAGE = sys.argv[2], int(sys.argv[3])
        drive(PAGE)
        sys.exit(0)
    build, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    shot = os.path.join(os.path.dirname(__file__), "..", "..", "..", "shared", "tools", "shot")
    for page in range(4):
        subprocess.run([shot, os.path.join(out, f"page-{page}.png"), "-w", "8", "-s", "1024x600",
                        "--", sys.executable, os.path.abspath(__file__), "--drive", build,
                        str(page)], check=True)
