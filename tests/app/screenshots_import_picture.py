#!/usr/bin/env python3
"""Screenshots of Import picture under Xvfb: the "Convert picture" panel over
the wallpaper page, and the page after OK.

    tests/app/screenshots_import_picture.py BUILD_DIR OUT_DIR

Draws a landscape with ImageMagick (OUT_DIR/landscape.jpg), runs the editor
on a fresh virtual display (through scripts/shot), chooses File,
Import picture... with real X key events (xdotool) and saves
OUT_DIR/import-picture-panel.png and OUT_DIR/import-picture-result.png.
Needs xvfb, imagemagick and xdotool.
"""
import os
import subprocess
import sys
import time

TITLE = "Tamvero for LG B1300"
SCREEN_TAB = (171, 35)  # the "Обои" tab in window coordinates


def xdo(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def landscape(path):
    """Sky, clouds, a low sun, two ranges of hills and a tree."""
    subprocess.run([
        "convert", "-size", "1600x1000", "gradient:#3d6fb5-#f6deb0",
        "(", "-size", "1600x1000", "plasma:fractal", "-blur", "0x20", "-colorspace", "gray",
        "-auto-level", ")", "-compose", "softlight", "-composite",
        "-fill", "#fff4c0", "-draw", "circle 1150,330 1150,420",
        "-fill", "#4a5a3a", "-draw",
        "polygon 0,700 200,560 420,640 640,500 900,620 1150,540 1400,650 1600,580 1600,1000 0,1000",
        "-fill", "#26301e", "-draw",
        "polygon 0,820 300,720 520,790 800,700 1050,800 1300,740 1600,830 1600,1000 0,1000",
        "-fill", "#141a10", "-draw", "rectangle 300,560 318,860", "-draw", "circle 309,560 309,470",
        "-draw", "circle 270,610 270,540", "-draw", "circle 350,600 350,530",
        "-blur", "0x1.5", "-quality", "92", path], check=True)


def drive(build, photo, accept):
    editor = subprocess.Popen([os.path.join(build, "app", "tamvero")])
    window = subprocess.run(["xdotool", "search", "--sync", "--name", TITLE],
                            capture_output=True, text=True, check=True).stdout.split()[0]
    time.sleep(0.5)
    xdo("mousemove", "--window", window, *SCREEN_TAB)
    xdo("click", 1)
    xdo("key", "--window", window, "ctrl+i")
    time.sleep(1.0)
    xdo("type", "--delay", "20", photo)
    xdo("key", "Return")
    time.sleep(1.0)
    if accept:
        xdo("key", "Return")  # OK is the panel's default button
    xdo("mousemove", 5, 5)
    editor.wait()


if __name__ == "__main__":
    if sys.argv[1] == "--drive":
        drive(sys.argv[2], sys.argv[3], sys.argv[4] == "1")
        sys.exit(0)
    build, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    photo = os.path.join(out, "landscape.jpg")
    landscape(photo)
    shot = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "shot")
    for name, accept in (("import-picture-panel", 0), ("import-picture-result", 1)):
        subprocess.run([shot, os.path.join(out, name + ".png"), "-w", "7", "-s", "1400x560",
                        "--", sys.executable, os.path.abspath(__file__), "--drive", build, photo,
                        str(accept)], check=True)
