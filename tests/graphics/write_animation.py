#!/usr/bin/env python3
"""Writes an animation member from JPEG files, all key frames, from the
layout alone: python3 write_animation.py OUT PERIOD FRAME.jpg...

Header: count, period, width, height, sound size, sound offset (uint32 LE);
then the kinds, xs and ys (int16 LE per frame), then the data offsets and
sizes (uint32 LE per frame); the JPEG files follow, back to back."""
import struct
import sys


def main():
    out, period, frames = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    data = [open(name, "rb").read() for name in frames]
    n = len(data)
    offset = 24 + 14 * n
    offsets = []
    for d in data:
        offsets.append(offset)
        offset += len(d)
    member = struct.pack("<6I", n, period, 0, 0, 0, 0)
    member += struct.pack("<%dh" % n, *([0] * n))
    member += struct.pack("<%dh" % n, *([0] * n))
    member += struct.pack("<%dh" % n, *([0] * n))
    member += struct.pack("<%dI" % n, *offsets)
    member += struct.pack("<%dI" % n, *[len(d) for d in data])
    member += b"".join(data)
    with open(out, "wb") as f:
        f.write(member)


if __name__ == "__main__":
    main()
