#!/usr/bin/env python3
# Draws the engine's fifteen built-in images (cursor hands, their silhouettes and shadings, an
# icon and two frames of a wait ring) and writes them as PNG bytes into the C++ source named on
# its command line. The build runs it (the engine's images library compiles what it writes); it
# needs only Python. Usage: make-built-in-images.py OUTPUT.cpp
import math, pathlib, struct, sys, zlib

if len(sys.argv) != 2:
    sys.exit('usage: make-built-in-images.py OUTPUT.cpp')

def png(width, height, colour_type, depth, rows):
    """rows: lists of samples (grey: one per pixel, RGBA: four per pixel)."""
    raw = bytearray()
    for row in rows:
        raw.append(0)
        if depth == 8:
            raw += bytes(row)
        else:
            per_byte = 8 // depth
            for i in range(0, len(row), per_byte):
                byte = 0
                for j in range(per_byte):
                    value = row[i + j] if i + j < len(row) else 0
                    byte |= (value >> (8 - depth)) << (8 - depth * (j + 1))
                raw.append(byte)
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)
    header = struct.pack('>IIBBBBB', width, height, depth, colour_type, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b'')

def inside_capsule(x, y, ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= r * r

def hand(pose):
    """Coverage 0..1 of a pointing hand whose fingertip sits at (21, 7); poses bend the fingers."""
    bend = [0, 3, 6, 9][pose]
    def covered(x, y):
        if inside_capsule(x, y, 21, 9, 21 + bend * 0.3, 30, 4.5):  # index finger
            return True
        for i, fx in enumerate((28, 35, 42)):  # folded fingers
            if inside_capsule(x, y, fx, 26 + bend * 0.5 - i, fx, 34, 4):
                return True
        if inside_capsule(x, y, 14, 34, 20 - bend * 0.4, 40, 4):  # thumb
            return True
        return 18 <= x <= 46 and 30 <= y <= 52 and (x - 32) ** 2 / 14.5 ** 2 + (y - 44) ** 2 / 13 ** 2 <= 1.6
    cover = [[0.0] * 64 for _ in range(64)]
    for y in range(64):
        for x in range(64):
            hits = sum(covered(x + sx / 4, y + sy / 4) for sx in range(4) for sy in range(4))
            cover[y][x] = hits / 16
    return cover

def outline(cover):
    edge = [[0.0] * 64 for _ in range(64)]
    for y in range(64):
        for x in range(64):
            near = max(cover[yy][xx] for yy in range(max(0, y - 1), min(64, y + 2)) for xx in range(max(0, x - 1), min(64, x + 2)))
            edge[y][x] = max(0.0, near - cover[y][x] * 0.0) if cover[y][x] < 0.999 else 0.0
    return edge

images = []
# 1: a round icon, 56 x 56 RGBA.
rows = []
for y in range(56):
    row = []
    for x in range(56):
        d = math.hypot(x - 27.5, y - 27.5)
        if d <= 26:
            ring = 22 <= d
            row += [40, 90, 200, 255] if ring else [230, 200, 60, 255]
        else:
            row += [0, 0, 0, 0]
    rows.append(row)
images.append(png(56, 56, 6, 8, rows))
covers = [hand(p) for p in range(4)]
# 2-5: silhouettes in grey (4-bit, 8-bit, 4-bit, 4-bit).
for pose, depth in zip(range(4), (4, 8, 4, 4)):
    rows = [[int(round(covers[pose][y][x] * 255)) for x in range(64)] for y in range(64)]
    images.append(png(64, 64, 0, depth, rows))
# 6-9: coloured hands with a dark outline, 8-bit RGBA.
for pose in range(4):
    cover, edge = covers[pose], outline(covers[pose])
    rows = []
    for y in range(64):
        row = []
        for x in range(64):
            c, e = cover[y][x], edge[y][x]
            if c >= 0.999:
                shade = 255 - (y * 2)
                row += [shade, int(shade * 0.8), int(shade * 0.65), 255]
            elif e > 0:
                row += [20, 20, 30, int(255 * max(c, e))]
            else:
                row += [0, 0, 0, 0]
        rows.append(row)
    images.append(png(64, 64, 6, 8, rows))
# 10-13: grey shadings of the hand, lit from four sides, 8-bit grey.
for light in range(4):
    lx, ly = [(1, 1), (-1, 1), (1, -1), (-1, -1)][light]
    rows = []
    for y in range(64):
        rows.append([int(covers[0][y][x] * max(60, min(255, 160 + lx * (x - 32) * 3 + ly * (y - 32) * 2))) for x in range(64)])
    images.append(png(64, 64, 0, 8, rows))
# 14-15: a ring of eight dots, two frames, 2-bit grey.
for frame in range(2):
    rows = []
    for y in range(32):
        row = []
        for x in range(32):
            level = 0
            for i in range(8):
                a = (i + frame * 0.5) * math.pi / 4
                if math.hypot(x - 15.5 - 11 * math.cos(a), y - 15.5 - 11 * math.sin(a)) <= 3:
                    level = 255 if i == 0 else 170 if i < 3 else 85
            row.append(level)
        rows.append(row)
    images.append(png(32, 32, 0, 2, rows))

out = ['// Generated by Tools/BuiltInImages/make-built-in-images.py: the PNG bytes of the built-in images.',
       '#include "Images/FBuiltInImages.h"', '', 'namespace {', '']
for number, data in enumerate(images, 1):
    out.append('const unsigned char k_image%d[] = {' % number)
    for i in range(0, len(data), 20):
        out.append('    ' + ', '.join('0x%02x' % b for b in data[i:i + 20]) + ',')
    out.append('};')
out += ['', '}  // namespace', '', 'const FBuiltInImagePng k_builtInImagePngs[FBuiltInImages::k_count] = {']
for number in range(1, len(images) + 1):
    out.append('    {k_image%d, sizeof k_image%d},' % (number, number))
out += ['};', '']
target = pathlib.Path(sys.argv[1])
target.parent.mkdir(parents=True, exist_ok=True)
target.write_text('\n'.join(out))
