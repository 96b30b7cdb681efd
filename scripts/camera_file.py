#!/usr/bin/env python3
"""Writes a map's camera file from its readable description.

    scripts/camera_file.py game/maps/NAME_cameraInfo.txt [OUT]
    scripts/camera_file.py --show FILE.binary     (prints a camera file as its description)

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


def show(path):
    """Prints a camera file in the description's form, one camera a line."""
    with open(path, "rb") as f:
        data = f.read()
    at = 0

    def take(fmt):
        nonlocal at
        values = struct.unpack_from("<" + fmt, data, at)
        at += struct.calcsize("<" + fmt)
        return values

    num = lambda v: f"{v:.7g}"
    nums = lambda vs: ",".join(num(v) for v in vs)
    try:
        version, count = take("fi")
        print(f"# version {num(version)}, {count} cameras")
        for _ in range(count):
            (tag,) = take("i")
            kind = {v: k for k, v in TAGS.items()}.get(tag)
            if kind is None:
                print(f"tag      {tag}")
                break
            if kind == "security":
                print("security")
                continue
            ident, x, y, z, fov = take("i3ff")
            line = f"{kind:8} id={ident} pos={nums((x, y, z))} fov={num(fov)}"
            if kind in ("fixed", "lookat"):
                *angles, spare = take("3ff")
                (move2next,) = take("B")
                line += f" angles={nums(angles)} spare={num(spare)} move2next={move2next}"
                if kind == "lookat":
                    maxyaw, maxpitch = take("ff")
                    line += f" maxyaw={num(maxyaw)} maxpitch={num(maxpitch)}"
                (movefromprev,) = take("B")
                print(line + f" movefromprev={movefromprev}")
                continue
            spare, move2next, movefromprev = take("fBB")
            line += f" spare={num(spare)} move2next={move2next} movefromprev={movefromprev}"
            for key in ("rail", "track"):
                (n,) = take("i")
                pts = [take("3f") for _ in range(max(0, min(n, 100000)))]
                line += f" {key}=" + ";".join(nums(p) for p in pts)
            lead, moving, still = take("fff")
            print(line + f" forcelead={num(lead)} movingdrag={num(moving)} stilldrag={num(still)}")
    except struct.error:
        sys.exit(f"{path}: ends inside a camera")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--show":
        show(sys.argv[2])
        return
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
