#!/usr/bin/env python3
"""Screenshots of a drawing made with the Tools menu, under Xvfb.

    tests/app/screenshots_tools.py BUILD_DIR OUT_DIR

Runs the editor on a fresh virtual display (through scripts/shot),
draws on the wallpaper page with the tools' keys and real X pointer events
(xdotool), and saves OUT_DIR/tools.png with the Tools menu open and
OUT_DIR/text.png with the Text box previewing its text, each cut to the
window. Needs xvfb, imagemagick and xdotool.
"""
import os
import subprocess
import sys
import time

TITLE = "Tamvero for LG B1300"
TAB = (171, 35)  # the "Обои" tab, in window coordinates
VIEW = (26, 63)  # the top-left corner of its zoomed view
TOOLS_MENU = (86, 7)


def xdo(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def to_cell(window, cell):
    xdo("mousemove", "--window", window, VIEW[0] + 5 * cell[0] + 2, VIEW[1] + 5 * cell[1] + 2)


def drag(window, cells, button=1):
    to_cell(window, cells[0])
    xdo("mousedown", button)
    for cell in cells[1:]:
        to_cell(window, cell)
    xdo("mouseup", button)


def click(window, cell, button=1):
    to_cell(window, cell)
    xdo("click", button)


def tool(keys):
    xdo("key", keys)


def drive(scene):
    editor = subprocess.Popen([os.path.join(BUILD, "app", "tamvero")])
    window = subprocess.run(["xdotool", "search", "--sync", "--name", TITLE],
                            capture_output=True, text=True, check=True).stdout.split()[0]
    time.sleep(0.5)
    xdo("mousemove", "--window", window, *TAB)
    xdo("click", 1)
    tool("r")  # a frame round the picture
    drag(window, [(0, 0), (60, 30), (111, 63)])
    tool("shift+e")  # a sun
    drag(window, [(5, 4), (26, 25)])
    tool("l")  # its rays
    for end in [(36, 4), (36, 15), (33, 26), (15, 36), (4, 34)]:
        drag(window, [(16, 15), end])
    tool("e")  # a hill, and a house on it
    drag(window, [(2, 48), (70, 76)])
    tool("shift+r")
    drag(window, [(70, 40), (96, 58)])
    tool("l")
    drag(window, [(68, 40), (83, 30)])
    drag(window, [(83, 30), (98, 40)])
    tool("f")  # the roof filled, a window white
    click(window, (83, 35))
    tool("shift+r")
    drag(window, [(76, 45), (82, 51)], button=3)
    tool("b")  # a bird, freehand with fast moves
    drag(window, [(48, 20), (52, 17), (56, 21), (60, 17), (64, 20)])
    tool("t")  # the name in the sky
    click(window, (40, 3))
    time.sleep(1)
    xdo("type", "B1300")
    time.sleep(0.5)
    if scene == "text":
        return editor
    xdo("key", "Return")
    time.sleep(0.5)
    xdo("mousemove", "--window", window, *TOOLS_MENU)
    xdo("click", 1)
    return editor


if __name__ == "__main__":
    if sys.argv[1] == "--drive":
        BUILD, SCENE = sys.argv[2], sys.argv[3]
        drive(SCENE).wait()
        sys.exit(0)
    build, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    shot = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "shot")
    for scene in ["tools", "text"]:
        png = os.path.join(out, scene + ".png")
        subprocess.run([shot, png, "-w", "9", "-s", "1024x600", "--", sys.executable,
                        os.path.abspath(__file__), "--drive", build, scene], check=True)
        # Without a window manager the window sits centred, its menu bar
        # included: 781 x 438 from (121, 81).
        subprocess.run(["convert", png, "-crop", "781x438+121+81", "+repage", png], check=True)
