#!/usr/bin/env python3
"""Writes a map's camera file from its readable description.

    scripts/camera_file.py game/maps/NAME_cameraInfo.txt [OUT]
    scripts/camera_file.py --show FILE.binary     (prints a camera file as its description)
    scripts/camera_file.py --help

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
A file that is not a camera file, or is damaged, is refused with its name and
what is wrong (status 1), as is a description line it cannot read.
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


class Damaged(Exception):
    """A file that is not a camera file, or one that ends or breaks inside a camera."""


VERSION = struct.pack("<f", 1.1)


def show(data):
    """Prints a camera file in the description's form, one camera a line; checks the file
    as the game reads it, so what it refuses the game refuses too."""
    at = 0

    def take(fmt):
        nonlocal at
        try:
            values = struct.unpack_from("<" + fmt, data, at)
        except struct.error:
            raise Damaged(f"ends inside a camera at byte {at}") from None
        at += struct.calcsize("<" + fmt)
        return values

    def count(trailing, what):
        (n,) = take("i")
        left = len(data) - at - trailing
        if n < 0 or left < 0 or n * 12 > left:
            raise Damaged(f"{what} count {n} at byte {at - 4} does not fit the {len(data) - at} bytes left")
        return n

    if data[:4] != VERSION:
        raise Damaged("not a camera file: it does not start with version 1.1")
    at = 4
    (cameras,) = take("i")
    if cameras < 0 or cameras * 4 > len(data) - at:
        raise Damaged(f"camera count {cameras} does not fit the {len(data) - at} bytes left")
    num = lambda v: f"{v:.7g}"
    nums = lambda vs: ",".join(num(v) for v in vs)
    names = {v: k for k, v in TAGS.items()}
    lines = [f"# version 1.1, {cameras} cameras"]
    for _ in range(cameras):
        (tag,) = take("i")
        kind = names.get(tag)
        if kind is None:
            # The game keeps such a record with no fields and reads on.
            lines.append(f"tag      {tag}")
            continue
        if kind == "security":
            lines.append("security")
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
            lines.append(line + f" movefromprev={movefromprev}")
            continue
        spare, move2next, movefromprev = take("fBB")
        line += f" spare={num(spare)} move2next={move2next} movefromprev={movefromprev}"
        # The rail's points are followed by the track's count, the track's by three floats.
        for key, trailing in (("rail", 4), ("track", 12)):
            pts = [take("3f") for _ in range(count(trailing, key))]
            line += f" {key}=" + ";".join(nums(p) for p in pts)
        lead, moving, still = take("fff")
        lines.append(line + f" forcelead={num(lead)} movingdrag={num(moving)} stilldrag={num(still)}")
    print("\n".join(lines))


def fail(message):
    print(f"camera_file.py: {message}", file=sys.stderr)
    sys.exit(1)


def read(path, mode):
    try:
        with open(path, mode, **({} if "b" in mode else {"encoding": "utf-8"})) as f:
            return f.read()
    except OSError as fault:
        fail(f"{path}: cannot be read: {fault.strerror}")
    except UnicodeDecodeError:
        fail(f"{path}: is not a text file (not UTF-8)")


def main():
    args = sys.argv[1:]
    if args and args[0] in ("-h", "--help"):
        print(__doc__.strip())
        return
    if len(args) == 2 and args[0] == "--show":
        try:
            show(read(args[1], "rb"))
        except Damaged as fault:
            fail(f"{args[1]}: {fault}")
        return
    if len(args) not in (1, 2) or args[0].startswith("-"):
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    source = args[0]
    target = args[1] if len(args) == 2 else source.rsplit(".", 1)[0] + ".binary"
    records = []
    for number, line in enumerate(read(source, "r").splitlines(), 1):
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        try:
            records.append(record(words))
        except (KeyError, ValueError, IndexError, struct.error) as fault:
            fail(f"{source}:{number}: {fault}")
    try:
        with open(target, "wb") as out:
            out.write(struct.pack("<fi", 1.1, len(records)) + b"".join(records))
    except OSError as fault:
        fail(f"{target}: cannot be written: {fault.strerror}")


if __name__ == "__main__":
    main()
