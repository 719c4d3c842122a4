#!/usr/bin/env bash
# Peak memory and time of the converter on large WebP files, as whole
# processes under /usr/bin/time: a 6000 x 4000 picture lossy and lossless and
# a 16000 x 16000 lossy one (smooth waves with fine noise, as a photo),
# written with cwebp into a new folder under $TMPDIR that is removed at the
# end. Needs Debian's python3-pil, webp and time.
#
#   bench/imageio/webp-memory.sh build/convert/tamvero-convert [more converters...]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 CONVERTER..." >&2; exit 2; }
folder=$(mktemp -d "${TMPDIR:-/tmp}/tamvero-bench-webp-XXXXXX")
trap 'rm -rf "$folder"' EXIT

picture() {  # WIDTH HEIGHT PNG
  python3 - "$@" <<'PY'
import sys
from PIL import Image, ImageChops
w, h, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
bands = []
for angle, sigma in ((0, 20), (35, 24), (70, 28)):
    wave = Image.linear_gradient("L").rotate(angle, resample=Image.BILINEAR, expand=False)
    wave = wave.resize((w, h), Image.BILINEAR)
    noise = Image.effect_noise((w, h), sigma)
    bands.append(ImageChops.add(ImageChops.multiply(wave, Image.new("L", (w, h), 200)),
                                noise, scale=1.6))
Image.merge("RGB", bands).save(out, compress_level=1)
PY
}

picture 6000 4000 "$folder/p6000.png"
cwebp -quiet -q 80 "$folder/p6000.png" -o "$folder/lossy-6000x4000.webp"
cwebp -quiet -lossless -z 1 "$folder/p6000.png" -o "$folder/lossless-6000x4000.webp"
rm "$folder/p6000.png"
picture 16000 16000 "$folder/p16000.png"
# One segment and a loose partition limit: cwebp's defaults overflow the
# first partition at this size.
cwebp -quiet -q 80 -m 2 -segments 1 -partition_limit 100 "$folder/p16000.png" \
  -o "$folder/lossy-16000x16000.webp"
rm "$folder/p16000.png"

for converter in "$@"; do
  for file in lossy-6000x4000 lossless-6000x4000 lossy-16000x16000; do
    for fit in fill actual; do
      /usr/bin/time -f "$converter $file --fit $fit: %e s, %M KiB peak" \
        "$converter" --fit "$fit" screen "$folder/$file.webp" "$folder/out.bin"
    done
  done
done
