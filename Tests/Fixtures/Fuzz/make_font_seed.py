#!/usr/bin/env python3
# Writes the seed of the FontFile fuzz target: a grey 24 x 6 PNG atlas with three glyphs ('A', 'V',
# space) followed by the big-endian font table, with one kerning pair.
#   python3 Tests/Fixtures/Fuzz/make_font_seed.py > Tests/Fixtures/Fuzz/FontFile/seed.font
import struct, sys, zlib

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

w, h = 24, 6
rows = b"".join(b"\0" + bytes(255 if 1 <= x % 8 <= 6 and 1 <= y <= 4 else 0 for x in range(w)) for y in range(h))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 0, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
glyphs = [(ord("A"), (1, 1, 7, 5), 7, 0, -5), (ord("V"), (9, 1, 15, 5), 7, 0, -5), (32, (17, 1, 17, 1), 4, 0, 0)]
table = struct.pack(">iBB32sBbhH", 0, 0, 0, b"Seed", 0, 1, 0, len(glyphs))
table += b"".join(struct.pack(">H", g[0]) for g in glyphs)
table += struct.pack(">4h4h", 0, -6, 8, 2, 0, -5, 8, 0)
table += b"".join(struct.pack(">7h", *g[1], g[2], g[3], g[4]) for g in glyphs)
table += struct.pack(">HIh", 1, ord("V") << 16 | ord("A"), -1)
sys.stdout.buffer.write(png + table)
