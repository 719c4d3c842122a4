#!/usr/bin/python3
"""What a face detector would add to "Fill"'s focus, measured on eyes.csv:
OpenCV's Haar cascades (Debian's python3-opencv and opencv-data) on each
photo, whether they find the face (a detection holding a marked eye), and
whether a crop centred on the detections puts the eyes on the page more
often than the program's own focus.

    bench/photos/faces.py BUILD/bench/imageio/focus_crop

focus_crop gives the crop's size and the program's own place at each page
size (see eyes.py). Three crops are counted: the program's focus; centred
on the faces found, else the middle; centred on the faces found, else the
program's focus (faces first, then what stands out).
"""

import csv
import os
import sys

import cv2

from eyes import PAGES, crops

CASCADES = "/usr/share/opencv4/haarcascades"
# Human faces from the front and in profile, and cats' faces from the front.
DETECTORS = ["haarcascade_frontalface_default.xml", "haarcascade_profileface.xml",
             "haarcascade_frontalcatface_extended.xml"]


def detect(path):
    grey = cv2.equalizeHist(cv2.cvtColor(cv2.imread(path), cv2.COLOR_BGR2GRAY))
    found = []
    for name in DETECTORS:
        cascade = cv2.CascadeClassifier(os.path.join(CASCADES, name))
        for box in cascade.detectMultiScale(grey, scaleFactor=1.1, minNeighbors=5,
                                            minSize=(24, 24)):
            found.append((name.split("_")[1].replace(".xml", ""), *(int(v) for v in box)))
    return found


def on_page(eyes, left, top, width, height):
    return sum(left <= x < left + width and top <= y < top + height for x, y in eyes)


def centred_on(size, crop, centre):
    return min(max(centre - crop / 2, 0), size - crop)


def main():
    tool = sys.argv[1]
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "eyes.csv")) as f:
        rows = list(csv.DictReader(line for line in f if not line.startswith("#")))
    totals = {"focus": 0, "faces": 0, "faces, else focus": 0}
    count = 0
    found_faces = 0
    print("| photo | detections (kind x y w h) | holding an eye | eyes on the page: focus"
          " / faces / faces, else focus |")
    print("|---|---|---|---|")
    for row in rows:
        path = os.path.join(here, row["file"])
        eyes = [tuple(float(v) for v in eye.split()) for eye in row["eyes"].split(";")]
        boxes = detect(path)
        holding = [b for b in boxes
                   if any(b[1] <= x < b[1] + b[3] and b[2] <= y < b[2] + b[4] for x, y in eyes)]
        found_faces += bool(holding)
        shown = {k: 0 for k in totals}
        for w, h, _ in PAGES:
            c = crops(tool, path, w, h)
            picture_width = c["centre"][0] * 2 + c["centre"][2]
            picture_height = c["centre"][1] * 2 + c["centre"][3]
            left, top, cw, ch = c["auto"]
            shown["focus"] += on_page(eyes, left, top, cw, ch)
            if boxes:
                # The middle of all the detections together.
                x0 = min(b[1] for b in boxes)
                y0 = min(b[2] for b in boxes)
                x1 = max(b[1] + b[3] for b in boxes)
                y1 = max(b[2] + b[4] for b in boxes)
                fl = centred_on(picture_width, cw, (x0 + x1) / 2)
                ft = centred_on(picture_height, ch, (y0 + y1) / 2)
                n = on_page(eyes, fl, ft, cw, ch)
                shown["faces"] += n
                shown["faces, else focus"] += n
            else:
                shown["faces"] += on_page(eyes, *c["centre"])
                shown["faces, else focus"] += on_page(eyes, left, top, cw, ch)
            count += len(eyes)
        for k in totals:
            totals[k] += shown[k]
        listed = "; ".join(f"{b[0]} {b[1]} {b[2]} {b[3]} {b[4]}" for b in boxes) or "none"
        print(f"| {row['file']} | {listed} | {len(holding)} of {len(boxes)} | "
              f"{shown['focus']} / {shown['faces']} / {shown['faces, else focus']} "
              f"of {4 * len(eyes)} |")
    print(f"\nfaces found in {found_faces} of {len(rows)} photos; eyes on the page: " +
          ", ".join(f"{k} {v} of {count}" for k, v in totals.items()))


if __name__ == "__main__":
    main()
