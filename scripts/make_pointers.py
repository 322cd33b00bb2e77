#!/usr/bin/env python3
"""Draws the program's two pointer images and writes them as Windows cursor/icon files:

    HAND-M.CUR  the hand shown over the push buttons (a cursor, hot spot at the fingertip)
    drag.ico    the pointer of the document list while an entry is carried (an icon, hot spot in the middle)

Usage: make_pointers.py OUTDIR. Both are 32 x 32 pixels, 32-bit colour with an AND mask, drawn from the
pictures below: 'X' black outline, 'o' white fill, anything else transparent.
"""
import struct
import sys
from pathlib import Path

HAND = """
     XX
    XooX
    XooX
    XooX
    XooX
    XooXXX
    XooXooXXX
    XooXooXooXX
 XX XooXooXooXoX
XooXXooooooooXoX
XoooXoooooooooooX
 XooXoooooooooooX
  XoXoooooooooooX
  XooooooooooooX
   XoooooooooooX
    XooooooooooX
    XoooooooooX
     XoooooooX
     XoooooooX
     XXXXXXXXX
"""

DRAG = """
        XX
       XooX
      XooooX
     XooooooX
    XooooooooX
    XXXXooXXXX
       XooX
 XXXXXXXooXXXXXXX
 XooooooooooooooX
 XooooooooooooooX
 XXXXXXXooXXXXXXX
       XooX
    XXXXooXXXX
    XooooooooX
     XooooooX
      XooooX
       XooX
        XX
"""

SIZE = 32


def pixels(picture, left, top):
    """Rows of (b, g, r, a) top to bottom, the picture placed at left, top."""
    grid = [[None] * SIZE for _ in range(SIZE)]
    for y, line in enumerate(picture.strip("\n").split("\n")):
        for x, mark in enumerate(line):
            if mark == "X":
                grid[top + y][left + x] = (0, 0, 0, 255)
            elif mark == "o":
                grid[top + y][left + x] = (255, 255, 255, 255)
    return grid


def image_data(grid):
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    mask = bytearray()
    for row in reversed(grid):  # bottom-up
        bits = 0
        for x, pixel in enumerate(row):
            colour += bytes(pixel or (0, 0, 0, 0))
            if pixel is None:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    return header + bytes(colour) + bytes(mask)


def write(path, grid, kind, hot_x=0, hot_y=0):
    data = image_data(grid)
    if kind == 2:  # cursor: the entry holds the hot spot
        entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, hot_x, hot_y, len(data), 22)
    else:  # icon: planes and bit count
        entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(data), 22)
    path.write_bytes(struct.pack("<HHH", 0, kind, 1) + entry + data)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_pointers.py OUTDIR")
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    write(out / "HAND-M.CUR", pixels(HAND, 6, 2), 2, hot_x=6 + 5, hot_y=2)
    write(out / "drag.ico", pixels(DRAG, 7, 7), 1)


if __name__ == "__main__":
    main()
