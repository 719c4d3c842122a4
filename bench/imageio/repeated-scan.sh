#!/usr/bin/env bash
# Time of the converter on progressive JPEGs that send one AC scan 2,000
# times (libjpeg takes a repeated first AC scan without a point transform),
# beside djpeg decoding the whole file, as whole processes under
# /usr/bin/time. The pictures (ImageMagick's plasma with a fixed seed,
# 1600 x 1200 and 4000 x 3000, 4:2:0) are written with cjpeg into a new
# folder under $TMPDIR that is removed at the end; the scan is copied in by
# a few lines of Python. Needs imagemagick, libjpeg-turbo-progs, python3 and
# time.
#
#   bench/imageio/repeated-scan.sh build/convert/tamvero-convert [more converters...]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 CONVERTER..." >&2; exit 2; }
folder=$(mktemp -d "${TMPDIR:-/tmp}/tamvero-bench-scans-XXXXXX")
trap 'rm -rf "$folder"' EXIT

# The luma's last coefficient alone (scan 2): each copy is a few bytes.
printf '0 1 2: 0 0 0 0;\n0: 1 62 0 0;\n0: 63 63 0 0;\n1: 1 63 0 0;\n2: 1 63 0 0;\n' \
  >"$folder/scans.txt"

repeat_scan() {  # IN SCAN COPIES OUT: scan SCAN (from 0) sent COPIES times
  python3 - "$@" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
which, copies = int(sys.argv[2]), int(sys.argv[3])
out, at, scan = bytearray(data[:2]), 2, 0
while True:
    marker = data[at + 1]
    if marker == 0xD9:
        out += data[at:]
        break
    end = at + 2 + (data[at + 2] << 8 | data[at + 3])
    if marker == 0xDA:  # the data runs to the next marker but RSTn
        while not (data[end] == 0xFF and data[end + 1] != 0 and not 0xD0 <= data[end + 1] <= 0xD7):
            end += 1
        out += data[at:end] * (copies if scan == which else 1)
        scan += 1
    else:
        out += data[at:end]
    at = end
open(sys.argv[4], "wb").write(out)
PY
}

for size in 1600x1200 4000x3000; do
  convert -size "$size" -seed 7 plasma:fractal "$folder/picture.ppm"
  cjpeg -quality 90 -scans "$folder/scans.txt" -outfile "$folder/once.jpg" "$folder/picture.ppm"
  rm "$folder/picture.ppm"
  repeat_scan "$folder/once.jpg" 2 2000 "$folder/$size.jpg"
  /usr/bin/time -f "djpeg $size: %e s, %M KiB peak" djpeg -outfile /dev/null "$folder/$size.jpg"
  for converter in "$@"; do
    for fit in actual fill; do
      /usr/bin/time -f "$converter $size --fit $fit: %e s, %M KiB peak" \
        "$converter" --dither floyd-steinberg --fit "$fit" screen "$folder/$size.jpg" \
        "$folder/out.scr"
    done
  done
done
