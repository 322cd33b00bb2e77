#!/usr/bin/env python3
"""Draws Lexomira's icon, desktop/lexomira.png: a page of text on a teal tile, one phrase picked out
in amber on three of its lines. Standard library only; the edges are smoothed by drawing at four times
the size and averaging.

    scripts/make_icon.py [SIZE] [OUTPUT]     (default 128, desktop/lexomira.png)
"""
import os
import struct
import sys
import zlib

SCALE = 4

TEAL = (23, 110, 122, 255)
PAGE = (250, 250, 247, 255)
FOLD = (205, 214, 214, 255)
LINE = (120, 132, 138, 255)
AMBER = (245, 166, 35, 255)
CLEAR = (0, 0, 0, 0)


def inside_rounded(x, y, left, top, right, bottom, radius):
    if x < left or x >= right or y < top or y >= bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def draw(size):
    n = size * SCALE
    u = n / 128.0  # drawing units: the design is laid out on a 128 grid
    pixels = [[CLEAR] * n for _ in range(n)]

    def fill(test, colour):
        for y in range(n):
            row = pixels[y]
            for x in range(n):
                if test(x + 0.5, y + 0.5):
                    row[x] = colour

    # The tile.
    fill(lambda x, y: inside_rounded(x, y, 4 * u, 4 * u, 124 * u, 124 * u, 22 * u), TEAL)
    # The page, its top right corner folded.
    left, top, right, bottom, fold = 30 * u, 18 * u, 98 * u, 110 * u, 20 * u
    fill(lambda x, y: left <= x < right and top <= y < bottom and (x - (right - fold)) + (top + fold - y) <= fold,
         PAGE)
    fill(lambda x, y: right - fold <= x < right and top <= y < top + fold and (x - (right - fold)) >= (y - top),
         FOLD)
    # Lines of text; the same phrase, in amber, on three of them.
    lines = [(40, 40, 72), (40, 52, 88), (40, 64, 88), (40, 76, 88), (40, 88, 88), (40, 100, 70)]
    phrases = {52: (50, 76), 76: (40, 66), 100: (44, 70)}
    for x0, y0, x1 in lines:
        fill(lambda x, y, x0=x0, y0=y0, x1=x1: x0 * u <= x < x1 * u and y0 * u - 2.5 * u <= y < y0 * u + 2.5 * u,
             LINE)
        if y0 in phrases:
            p0, p1 = phrases[y0]
            fill(lambda x, y, p0=p0, p1=p1, y0=y0: inside_rounded(x, y, p0 * u, y0 * u - 4.5 * u, p1 * u,
                                                                   y0 * u + 4.5 * u, 3 * u), AMBER)

    # Average each SCALE x SCALE block, weighting colour by coverage.
    image = []
    for y in range(size):
        row = []
        for x in range(size):
            r = g = b = a = 0
            for dy in range(SCALE):
                for dx in range(SCALE):
                    pr, pg, pb, pa = pixels[y * SCALE + dy][x * SCALE + dx]
                    r += pr * pa
                    g += pg * pa
                    b += pb * pa
                    a += pa
            if a:
                row.append((r // a, g // a, b // a, a // (SCALE * SCALE)))
            else:
                row.append(CLEAR)
        image.append(row)
    return image


def png(image):
    height, width = len(image), len(image[0])
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in image)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    size = int(sys.argv[1]) if len(sys.argv) > 1 else 128
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..", "desktop",
                                                                "lexomira.png")
    with open(output, "wb") as f:
        f.write(png(draw(size)))


if __name__ == "__main__":
    main()
