#!/usr/bin/env python3
"""Screenshots of the editor under Xvfb, driven with real X events.

    tests/app/screenshots.py BUILD_DIR OUT_DIR
    tests/app/screenshots.py --docs BUILD_DIR DOCS_DIR

The first form paints on each page and saves OUT_DIR/page-N.png, the whole
virtual screen. The second makes the README's pictures, each cut to its
window: DOCS_DIR/screenshot-main.png (painting on the Обои page, the Edit menu
open), screenshot-import.png (a BMP typed into the Обои page's Import dialog)
and screenshot-about.png (the About box, in openbox's frame). Each picture
gets a fresh virtual display (through scripts/shot). Needs xvfb,
imagemagick, xdotool, x11-utils and, for the About box, openbox.
"""
import math
import os
import subprocess
import sys
import tempfile
import time

TITLE = "Tamvero for LG B1300"
# Window coordinates of each page's tab and zoomed view, and the view's cells.
# The menus are reached from the keyboard (F10 opens File), which does not
# depend on where the menu bar puts them.
TABS = [(44, 35), (113, 35), (171, 35), (223, 35)]
VIEWS = [((131, 164), (72, 28)), ((131, 190), (72, 14)), ((26, 63), (112, 64)),
         ((82, 127), (90, 40))]
WHITE = (616 + 110, 360 + 40)  # the "Белый" item
SCREEN = 2  # the Обои page


def xdo(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def click(window, x, y):
    xdo("mousemove", "--window", window, x, y)
    xdo("click", 1)


def drag(window, page, points):
    """A left-button drag through the cells, one pointer event per cell."""
    (x0, y0), _ = VIEWS[page]
    first = True
    for cx, cy in points:
        xdo("mousemove", "--window", window, x0 + 5 * cx + 2, y0 + 5 * cy + 2)
        time.sleep(0.01)  # a busy editor would merge the moves, and paint fewer cells
        if first:
            xdo("mousedown", 1)
            first = False
    xdo("mouseup", 1)


def start(build):
    editor = subprocess.Popen([os.path.join(build, "app", "tamvero")])
    window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", TITLE],
                            capture_output=True, text=True, check=True).stdout.split()[0]
    time.sleep(0.5)
    return editor, window


def paint(window, page):
    click(window, *TABS[page])
    w, h = VIEWS[page][1]
    # A frame round the picture, a circle and a sine wave.
    drag(window, page, [(x, 0) for x in range(w)] + [(w - 1, y) for y in range(h)] +
         [(x, h - 1) for x in reversed(range(w))] + [(0, y) for y in reversed(range(h))])
    r = h // 2 - 3
    drag(window, page, [(round(w / 4 + r * math.cos(t / 40 * 2 * math.pi)),
                         round(h / 2 + r * math.sin(t / 40 * 2 * math.pi))) for t in range(41)])
    drag(window, page, [(x, round(h / 2 + (h / 3) * math.sin(x / 6))) for x in range(w // 2, w - 2)])
    # Some cells painted white again.
    click(window, *WHITE)
    drag(window, page, [(x, h // 2) for x in range(w // 2, w - 2)])
    xdo("mousemove", "--window", window, 700, 250)


def frame_of(window, frame):
    """The window's rectangle on the screen, with the window manager's frame or without."""
    info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True,
                          check=True).stdout
    value = {}
    for line in info.splitlines():
        key, _, rest = line.strip().partition(":")
        value[key] = rest.strip()
    x, y = int(value["Absolute upper-left X"]), int(value["Absolute upper-left Y"])
    w, h = int(value["Width"]), int(value["Height"])
    if frame:
        extents = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"],
                                 capture_output=True, text=True, check=True).stdout
        left, right, top, bottom = map(int, extents.split("=")[1].split(","))
        x, y, w, h = x - left, y - top, w + left + right, h + top + bottom
    return x, y, w, h


def save(window, out, frame=False):
    time.sleep(0.5)
    x, y, w, h = frame_of(window, frame)
    subprocess.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", out],
                   check=True)


def write_picture(path):
    """A 112 x 64 one-bit BMP that says what it is."""
    subprocess.run(["convert", "-size", "112x64", "xc:white", "-fill", "black",
                    "-font", "DejaVu-Sans-Bold", "-pointsize", "22", "-draw", "text 3,26 'Tamvero'",
                    "-draw", "rectangle 4,36 107,38", "-font", "DejaVu-Sans", "-pointsize", "16",
                    "-draw", "text 12,58 'LG B1300'", "-threshold", "50%", "-type", "bilevel",
                    "BMP3:" + path], check=True)


def drive_doc(build, name, out):
    if name == "about":
        manager = subprocess.Popen(["openbox"])
        time.sleep(1)
    editor, window = start(build)
    if name == "main":
        paint(window, SCREEN)
        xdo("key", "F10", "Right")  # the Edit menu, with "Undo Paint"
        save(window, out)
    elif name == "import":
        click(window, *TABS[SCREEN])
        with tempfile.TemporaryDirectory() as folder:
            picture = os.path.join(folder, "tamvero.bmp")
            write_picture(picture)
            # F10 opens File with New chosen; then Open..., Import.
            xdo("key", "F10", "Down", "Down", "Return")
            time.sleep(1)
            xdo("type", "--delay", 20, picture)
            xdo("key", "Return")
            xdo("mousemove", "--window", window, 700, 250)
            save(window, out)
    elif name == "about":
        xdo("windowactivate", "--sync", window)
        xdo("key", "F10", "Left", "Return")  # Help, the last menu; About
        about = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "About"],
                               capture_output=True, text=True, check=True).stdout.split()[0]
        xdo("windowactivate", "--sync", about)  # drawn as the active window
        save(about, out, frame=True)
    editor.wait()  # until shot ends the display, and with it the editor


def drive_page(build, page):
    editor, window = start(build)
    paint(window, page)
    editor.wait()


def shoot(out, command, wait):
    shot = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "shot")
    subprocess.run([shot, out, "-w", str(wait), "-s", "1024x600", "--", sys.executable,
                    os.path.abspath(__file__), *command], check=True)


if __name__ == "__main__":
    if sys.argv[1] == "--drive":
        drive_page(sys.argv[2], int(sys.argv[3]))
    elif sys.argv[1] == "--drive-doc":
        drive_doc(*sys.argv[2:5])
    elif sys.argv[1] == "--docs":
        build, docs = os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
        with tempfile.TemporaryDirectory() as scratch:
            for name in ["main", "import", "about"]:
                # The screen as a whole is not wanted: the driver saves the window.
                shoot(os.path.join(scratch, "screen.png"),
                      ["--drive-doc", build, name, os.path.join(docs, f"screenshot-{name}.png")],
                      25)
    else:
        build, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
        os.makedirs(out, exist_ok=True)
        for page in range(4):
            shoot(os.path.join(out, f"page-{page}.png"), ["--drive", build, str(page)], 8)
