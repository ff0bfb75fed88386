#!/usr/bin/env python3
"""Writes a sparse media archive with a large, honest index, for measuring
how the engine starts on it:

    scripts/make-large-archive.py OUT.kvl ENTRIES [FILE_SIZE]

ENTRIES members named m00000000, m00000001, ... with 32-byte name fields;
each member is 16 bytes inside the file after the index (below 2 GiB, where
32-bit offsets reach; sizes 0 past that). The file is then extended to
FILE_SIZE bytes (default 4 GiB) without writing the rest, so it takes little
disk."""
import struct
import sys

out, count = sys.argv[1], int(sys.argv[2])
file_size = int(sys.argv[3]) if len(sys.argv) > 3 else 4 << 30
entry = struct.Struct("<32sii")
index_end = 8 + entry.size * count
if index_end > file_size:
    sys.exit("an index of %d entries does not fit %d bytes" % (count, file_size))
with open(out, "wb") as f:
    f.write(struct.pack("<ii", count, 32))
    chunk = 1 << 16
    for start in range(0, count, chunk):
        parts = []
        for i in range(start, min(count, start + chunk)):
            offset = index_end + 16 * i
            size = 16 if offset + 16 < 2**31 else 0
            parts.append(entry.pack(b"m%08d" % i, min(offset, 2**31 - 1), size))
        f.write(b"".join(parts))
    f.truncate(file_size)
