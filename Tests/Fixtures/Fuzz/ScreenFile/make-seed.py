#!/usr/bin/env python3
# Writes seed.gwscreen: a screen file with two texts, a button skin and an image record, and an
# owner part with a camera, an image widget and a group holding a button.
import struct, pathlib
def s16(v): return struct.pack('>h', v)
def s32(v): return struct.pack('>i', v)
def u32(v): return struct.pack('>I', v)
def rec2d(x, y, w, h): return s16(x) + s16(y) + s16(w) + s16(h) + b'\0\1'
def group(children): return s32(0) + s32(0) + s32(0) + s32(1000) + s32(1000) + s16(len(children)) + b''.join(children)
out = u32(0x47575363) + b'\x15' + s16(4)
out += s16(5) + s16(1) + b'caption\0' + s16(0) + s16(2) + s16(5) + b'Play\0' + s16(6) + b'Jouer\0'
out += s16(5) + s16(2) + b'title\0' + s16(1) + s16(0) + b'\0\0' + s16(1) + s16(3) + b'Go\0'
state = s16(10) + b'\0\0\0\xff' + s32(1) + s32(1) + s16(0) + b'\0\0\0\xff' + s32(0) + s32(0) + s16(0) + s32(0) + s32(0)
out += s16(6) + s16(11) + b'skin\0' + s16(0) + s16(0) + state * 4 + s16(1) + s16(2) + s16(3) + s16(4)
out += s16(3) + s16(10) + b'picture\0' + s16(1) + s16(0) + b'\x01\x00' + b'\x01\x00' + s16(3) + s16(4)
out += s16(1) + s32(1) + s32(2000) + s32(3000) + s32(640) + s32(0) + s32(0) + s32(0)
image = u32(100) + u32(969192502) + rec2d(10, 20, 30, 40) + s16(10)
button = u32(102) + u32(920622997) + rec2d(5, 5, 50, 20) + s16(11) + s16(1) + b'\x09' + s32(1000) + b'\0\0' + s32(0) + s32(0) + b'\x01' + u32(100) + u32(0) * 5
inner = u32(101) + u32(3086532018) + rec2d(0, 100, 200, 100) + group([button])
out += rec2d(0, 0, 800, 600) + group([image, inner])
pathlib.Path(__file__).with_name('seed.gwscreen').write_bytes(out)
