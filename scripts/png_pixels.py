#!/usr/bin/env python3
"""Counts the pixels of a PNG picture near a colour, for the sample tests' pixel checks:

  scripts/png_pixels.py FILE R G B [X0 Y0 X1 Y1]

prints how many pixels of the rectangle [X0, X1) x [Y0, Y1) (the whole picture without
one) lie within 12 of the colour in each of red, green and blue. It reads the 8-bit RGB
and RGBA pictures the host writes; anything else is refused with status 1.
"""
import struct
import sys
import zlib

TOLERANCE = 12


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG picture")
    at, wide, tall, channels, idat = 8, 0, 0, 0, b""
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            wide, tall, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError("only 8-bit RGB or RGBA pictures without interlacing are read")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = wide * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(tall):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(line)
        previous = line
    return wide, tall, channels, rows


def main(argv):
    if len(argv) not in (5, 9):
        sys.exit(__doc__.strip())
    try:
        wide, tall, channels, rows = read_png(argv[1])
    except (OSError, ValueError, zlib.error, struct.error) as error:
        print("%s: %s" % (argv[1], error), file=sys.stderr)
        return 1
    r, g, b = (int(v) for v in argv[2:5])
    x0, y0, x1, y1 = (int(v) for v in argv[5:9]) if len(argv) == 9 else (0, 0, wide, tall)
    count = 0
    for y in range(max(y0, 0), min(y1, tall)):
        row = rows[y]
        for x in range(max(x0, 0), min(x1, wide)):
            p = x * channels
            if abs(row[p] - r) <= TOLERANCE and abs(row[p + 1] - g) <= TOLERANCE and abs(row[p + 2] - b) <= TOLERANCE:
                count += 1
    print(count)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
