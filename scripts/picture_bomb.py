#!/usr/bin/env python3
"""Small members that decode to huge pictures: copies a built game and
replaces every member of its packed picture archives (kv_gra*.kvl) with one
33-byte picture that decodes to 4096 x 5461 pixels (64 MiB, just under the
largest picture the engine takes), then plays the copy headless and prints
the engine's peak resident memory.

    scripts/picture_bomb.py [--engine build/kvengine] [--game build/demo]
                            [--run-ms 20000] [--events FILE] [--keep DIR]

The picture: a run-length stage of 2049 runs of 8192 four-byte units, made
by the dictionary stage from six literal bytes and three back-references
of 4096 bytes each.
"""

import argparse
import glob
import os
import resource
import shutil
import struct
import subprocess
import sys
import tempfile

WIDTH, HEIGHT = 4096, 5461


def bomb():
    run = bytes([0xFF, 0xFF, 0x40, 0x40, 0x40, 0x40])  # 8192 units of 4 bytes
    reference = bytes([0xC0, 5, 0xFF])                  # 4096 bytes from 6 back
    payload = bytes([0b00000011]) + run + reference * 2 + bytes([0b10000000]) + reference
    stream_length = 6 + 3 * 4096
    header = struct.pack("<2sBBIIHH", b"\0\0", 0x40, 3, len(payload), stream_length, WIDTH, HEIGHT)
    return header + payload


def rewrite(path, member):
    with open(path, "rb") as f:
        data = f.read()
    count, name_length = struct.unpack_from("<ii", data, 0)
    entry = name_length + 8
    data_start = 8 + entry * count
    out = bytearray(data[:data_start])
    for i in range(count):
        at = 8 + entry * i
        struct.pack_into("<ii", out, at + name_length, data_start, len(member))
    out += member
    with open(path, "wb") as f:
        f.write(out)
    return count


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", default="build/kvengine")
    parser.add_argument("--game", default="build/demo")
    parser.add_argument("--run-ms", type=int, default=20000)
    parser.add_argument("--events", default="")
    parser.add_argument("--keep", default="", help="leave the game copy in this folder")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="kv-picture-bomb-")
    try:
        game = args.keep or os.path.join(work, "game")
        shutil.rmtree(game, ignore_errors=True)
        shutil.copytree(args.game, game)
        member = bomb()
        replaced = sum(rewrite(p, member) for p in sorted(glob.glob(os.path.join(game, "kv_gra*.kvl"))))
        command = [args.engine, "--headless", game, "--run-ms", str(args.run_ms), "--config-dir",
                   os.path.join(work, "cfg"), "--save-dir", os.path.join(work, "save")]
        if args.events:
            command += ["--events", args.events]
        done = subprocess.run(command, capture_output=True, text=True, errors="replace")
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss  # KiB
        print("%d picture members replaced by a %d-byte %dx%d picture; %d ms of play: exit code %d, peak RSS %.0f MB"
              % (replaced, len(member), WIDTH, HEIGHT, args.run_ms, done.returncode, peak * 1024 / 1e6))
        refused = sum("does not fit" in line for line in done.stderr.splitlines())
        if refused:
            print("  %d loads refused for the memory budget (with --trace they are named)" % refused)
        return 0 if done.returncode == 0 else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
