#!/usr/bin/env python3
"""The notices of the third-party code inside the shipped Qt DLLs, from the
qt_attribution.json files of Qt's source (unpacked at SRC, at least those
files and the licence files they name).

  qt-notices.py files SRC    prints the licence files the attributions name
  qt-notices.py write SRC OUT    writes every attribution and its licence to OUT
"""
import json
import pathlib
import sys

# Qt Core, Gui and Widgets, the Windows platform and style plugins and the
# image plugins; the rest of the tree (network, D-Bus, X11, Android, wasm,
# Vulkan, the tests) is not built into what is shipped.
FOLDERS = [
    "src/3rdparty/" + name
    for name in ("blake2", "double-conversion", "easing", "freetype", "harfbuzz-ng", "icc",
                 "libjpeg", "libpng", "md4", "md4c", "md5", "pcre2", "pixman", "rfc6234",
                 "sha1", "sha3", "tinycbor", "zlib")
] + ["src/corelib/kernel", "src/corelib/text", "src/corelib/tools", "src/gui/painting",
     "src/gui/text"]


def attributions(src):
    for folder in FOLDERS:
        path = src / folder / "qt_attribution.json"
        if not path.exists():
            continue
        # Qt writes line breaks into its strings as they are.
        data = json.loads(path.read_text(encoding="utf-8"), strict=False)
        for entry in data if isinstance(data, list) else [data]:
            files = entry.get("LicenseFile", "")
            files = files if isinstance(files, list) else [files] if files else []
            yield entry, [(path.parent / f).resolve() for f in files]


def main():
    mode, src = sys.argv[1], pathlib.Path(sys.argv[2]).resolve()
    if mode == "files":
        for _, files in attributions(src):
            for f in files:
                print(f.relative_to(src))
        return
    out = []
    for entry, files in attributions(src):
        out.append("=" * 78)
        out.append(entry.get("Name", entry.get("Id", "")) +
                   (" " + entry["Version"] if entry.get("Version") else ""))
        for key in ("Homepage", "License", "QtUsage"):
            if entry.get(key):
                out.append(f"{key}: {entry[key]}")
        if entry.get("Copyright"):
            out.append("")
            out.append(entry["Copyright"])
        for f in files:
            out.append("")
            out.append(f.read_text(encoding="utf-8", errors="replace").rstrip())
        out.append("")
    pathlib.Path(sys.argv[3]).write_text(
        "The third-party code inside Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll and Qt's\n"
        "plugins, as Qt's own source lists it (its qt_attribution.json files).\n\n"
        + "\n".join(out) + "\n", encoding="utf-8")


main()
