#!/usr/bin/env python3
"""Writes a map's camera file from its readable description.

    scripts/camera_file.py game/maps/NAME_cameraInfo.txt [OUT]

OUT defaults to the description's name with ".binary" for ".txt". The
description holds one camera a line ('#' starts a comment):

    fixed    id=1 pos=X,Y,Z fov=F angles=P,Y,R spare=S move2next=0|1 movefromprev=0|1
    lookat   (as fixed) maxyaw=D maxpitch=D
    security
    rail     id=4 pos=X,Y,Z fov=F spare=S move2next=0|1 movefromprev=0|1
             rail=X,Y,Z;X,Y,Z;... track=X,Y,Z;... forcelead=F movingdrag=F stilldrag=F
    tag      N   (a record of an unknown tag: the tag alone)

The file: version 1.1 (float), the record count (int32), then each record's
tag (int32) and fields, little-endian and unaligned; flags are one byte.
"""
import struct
import sys

TAGS = {"lookat": 1, "fixed": 2, "security": 3, "rail": 4}


def floats(text, count):
    values = [float(v) for v in text.split(",")]
    if len(values) != count:
        raise ValueError(f"{count} numbers expected in {text!r}")
    return values


def points(text):
    return [floats(p, 3) for p in text.split(";") if p]


def record(words):
    kind = words[0]
    if kind == "tag":
        return struct.pack("<i", int(words[1]))
    f = dict(w.split("=", 1) for w in words[1:])
    tag = TAGS[kind]
    out = struct.pack("<i", tag)
    if tag == 3:
        return out
    out += struct.pack("<i3ff", int(f["id"]), *floats(f["pos"], 3), float(f["fov"]))
    flag = lambda key: struct.pack("<B", int(f.get(key, "0")))
    if tag in (1, 2):
        out += struct.pack("<3ff", *floats(f["angles"], 3), float(f["spare"]))
        out += flag("move2next")
        if tag == 1:
            out += struct.pack("<ff", float(f["maxyaw"]), float(f["maxpitch"]))
        return out + flag("movefromprev")
    out += struct.pack("<f", float(f["spare"])) + flag("move2next") + flag("movefromprev")
    for key in ("rail", "track"):
        pts = points(f.get(key, ""))
        out += struct.pack("<i", len(pts)) + b"".join(struct.pack("<3f", *p) for p in pts)
    return out + struct.pack("<fff", float(f["forcelead"]), float(f["movingdrag"]), float(f["stilldrag"]))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    source = sys.argv[1]
    target = sys.argv[2] if len(sys.argv) == 3 else source.rsplit(".", 1)[0] + ".binary"
    records = []
    with open(source, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            try:
                records.append(record(words))
            except (KeyError, ValueError, IndexError) as fault:
                sys.exit(f"{source}:{number}: {fault}")
    with open(target, "wb") as out:
        out.write(struct.pack("<fi", 1.1, len(records)) + b"".join(records))


if __name__ == "__main__":
    main()
