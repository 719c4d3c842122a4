#!/usr/bin/env bash
# Time of the converter on a large GIF against netpbm's giftopnm decoding
# the same file, best of five runs each, and the converter's read calls
# (strace -c). The GIF: ImageMagick's plasma, 4000 x 3000 with 256 colours
# (about 11 MB), written into a new folder under $TMPDIR that is removed at
# the end. Needs Debian's imagemagick, netpbm, strace and time.
#
#   bench/imageio/gif-speed.sh build/convert/tamvero-convert
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 CONVERTER" >&2; exit 2; }
converter=$1
folder=$(mktemp -d "${TMPDIR:-/tmp}/tamvero-bench-gif-XXXXXX")
trap 'rm -rf "$folder"' EXIT
gif=$folder/plasma.gif
convert -seed 7 -size 4000x3000 plasma:fractal +noise Gaussian -colors 256 "$gif"
echo "file: $(stat -c %s "$gif") bytes"

best() {  # COMMAND...: the best elapsed time of five runs, in seconds
  local best=
  for _ in 1 2 3 4 5; do
    local t
    /usr/bin/time -f %e -o "$folder/time.txt" "$@" >/dev/null 2>&1
    t=$(cat "$folder/time.txt")
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

echo "giftopnm: $(best giftopnm "$gif") s"
# --dither threshold: the decoding and the reduction, next to no dithering.
for fit in inside actual; do
  echo "converter, screen, --fit $fit --dither threshold:" \
    "$(best "$converter" --fit $fit --dither threshold screen "$gif" "$folder/out.nlm") s"
done
echo "converter, screen, --fit inside (best dithering):" \
  "$(best "$converter" --fit inside screen "$gif" "$folder/out.nlm") s"
strace -f -c -e trace=pread64,read -o "$folder/strace.txt" \
  "$converter" --fit inside screen "$gif" "$folder/out.nlm"
echo "converter's read calls:"
grep -E "pread64|read$|total" "$folder/strace.txt"
