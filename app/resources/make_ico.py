#!/usr/bin/env python3
"""Packs the icon's PNGs into icons/tamvero.ico for the Windows program's
resource: an ICO whose entries are PNG images, as Windows reads since Vista."""
import pathlib
import struct

here = pathlib.Path(__file__).parent / "icons"
sizes = [16, 24, 32, 48, 64, 128, 256]
images = [(here / f"tamvero-{s}.png").read_bytes() for s in sizes]
header = struct.pack("<HHH", 0, 1, len(images))
offset = len(header) + 16 * len(images)
entries = b""
for size, data in zip(sizes, images):
    side = 0 if size == 256 else size  # 0 means 256 in an ICO entry
    entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
(here / "tamvero.ico").write_bytes(header + entries + b"".join(images))
