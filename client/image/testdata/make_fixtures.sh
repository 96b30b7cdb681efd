#!/bin/sh
# Regenerates the TGA fixtures with ImageMagick (Debian package imagemagick).
# The pixels are the ones tga_test.cpp expects; run from this folder.
# ImageMagick stores rows in memory order and marks them bottom-up, so the
# bottom-up files are made from the flipped image to show it the right way up.
set -e
C=${CONVERT:-/usr/bin/convert}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/rgb.ppm" <<'PPM'
P3
5 3
255
255 0 0  255 0 0  255 0 0  0 255 0  0 0 255
255 255 255  255 255 255  0 0 0  0 0 0  10 20 30
200 100 50  200 100 50  200 100 50  200 100 50  200 100 50
PPM
printf 'P7\nWIDTH 5\nHEIGHT 3\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n' > "$tmp/rgba.pam"
printf '\377\0\0\377\377\0\0\377\377\0\0\200\0\377\0\0\0\0\377\100' >> "$tmp/rgba.pam"
printf '\377\377\377\377\377\377\377\377\0\0\0\12\0\0\0\12\12\24\36\310' >> "$tmp/rgba.pam"
printf '\310\144\62\7\310\144\62\7\310\144\62\7\310\144\62\7\310\144\62\7' >> "$tmp/rgba.pam"
printf 'P5\n5 3\n255\n\0\0\0\62\144\226\226\226\226\310\377\377\1\2\3' > "$tmp/grey.pgm"
$C "$tmp/rgb.ppm" -flip -compress none type2_24.tga
$C "$tmp/rgba.pam" -flip -compress none type2_32.tga
$C "$tmp/rgb.ppm" -flip -compress RLE type10_24.tga
$C "$tmp/rgba.pam" -flip -compress RLE type10_32.tga
$C "$tmp/rgba.pam" -orient TopLeft -compress RLE type10_32_topdown.tga
$C "$tmp/rgb.ppm" -flip -type Palette -compress none type1.tga
$C "$tmp/rgb.ppm" -flip -type Palette -compress RLE type9.tga
$C "$tmp/grey.pgm" -flip -compress none type3.tga
$C "$tmp/grey.pgm" -flip -compress RLE type11.tga
