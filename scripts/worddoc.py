#!/usr/bin/env python3
"""Writes minimal Word 97-2003 binary documents (.doc) with the standard library alone.

    from worddoc import make_doc
    data = make_doc(["A paragraph.", [["cell", "cell"], ["cell", "cell"]], "Another paragraph."])

A block is a paragraph (a string; tabs and line breaks "\\v" allowed) or a table (a list of rows, each a
list of cell strings). The document holds what Word needs to open it: the FIB, the piece table, one
section, a style sheet with Normal and Default Paragraph Font, a font table, the document properties,
and the character and paragraph property pages (table paragraphs marked as such, every row defined).
Text that fits Windows-1252 is stored one byte a character, any other text as UTF-16. The output is
the same for the same blocks.

Run as a script, it writes a small sample: python3 scripts/worddoc.py out.doc
"""

import struct
import sys

TEXT_START = 0x800
SECTOR = 512


def _u16(v):
    return struct.pack("<H", v)


def _u32(v):
    return struct.pack("<I", v)


def _pad(data, multiple):
    return data + b"\0" * (-len(data) % multiple)


def _text_of(blocks):
    """The main text and, per paragraph, its end position and kind: 'p', 'cell' or ('row', cells)."""
    text, paragraphs = [], []
    for block in blocks:
        if isinstance(block, str):
            text.append(block.replace("\r\n", "\r").replace("\n", "\r") + "\r")
            for _ in range(text[-1].count("\r")):
                paragraphs.append("p")
        else:
            for row in block:
                for cell in row:
                    text.append(cell.replace("\n", "\v") + "\x07")
                    paragraphs.append("cell")
                text.append("\x07")
                paragraphs.append(("row", len(row)))
    if not blocks or not isinstance(blocks[-1], str):
        text.append("\r")  # a document ends with a paragraph after a table
        paragraphs.append("p")
    return "".join(text), paragraphs


def _fkp(runs, entry_size, property_bytes):
    """One FKP page: runs are (fc_start, fc_end, property key); equal properties are stored once."""
    page = bytearray(SECTOR)
    count = len(runs)
    for i, (start, _, _) in enumerate(runs):
        page[4 * i:4 * i + 4] = _u32(start)
    page[4 * count:4 * count + 4] = _u32(runs[-1][1])
    free, stored = 511, {}
    for i, (_, _, key) in enumerate(runs):
        data = property_bytes(key)
        if data is None:
            offset = 0
        elif key in stored:
            offset = stored[key]
        else:
            free = (free - len(data)) & ~1
            page[free:free + len(data)] = data
            offset = stored[key] = free // 2
        page[4 * (count + 1) + entry_size * i] = offset
    page[511] = count
    return bytes(page)


def _papx(key):
    grpprl = b""
    if key != "p":
        grpprl += _u16(0x2416) + b"\x01"  # in a table
    if isinstance(key, tuple):
        cells = key[1]
        grpprl += _u16(0x2417) + b"\x01"  # row end
        width = 9000 // cells
        operand = bytes([cells]) + b"".join(_u16(i * width) for i in range(cells + 1)) + b"\0" * (20 * cells)
        grpprl += _u16(0xD608) + _u16(len(operand) + 1) + operand
    body = _u16(0) + grpprl  # Normal style
    if len(body) % 2:  # a count of words c stands for 2c - 1 bytes
        return bytes([(len(body) + 1) // 2]) + body
    return b"\0" + bytes([len(body) // 2]) + body  # a zero count: the next byte counts the words


def _stylesheet():
    def style(sti, kind, base, following, name, upxs):
        std = _u16(sti) + _u16(kind | (base << 4)) + _u16(len(upxs) | (following << 4))
        fixed = 10 + 2 + 2 * len(name) + 2
        std += _u16(fixed) + _u16(0)
        std += _u16(len(name)) + name.encode("utf-16-le") + b"\0\0"
        for upx in upxs:
            std = _pad(std, 2) + _u16(len(upx)) + upx
        std = _pad(std, 2)
        return _u16(len(std)) + std

    header = _u16(11) + _u16(10) + _u16(1) + _u16(0x5B) + _u16(0x0F) + _u16(0) + _u16(0) * 3
    styles = style(0, 1, 0xFFF, 0, "Normal", [_u16(0), b""])
    styles += _u16(0) * 9  # the fixed heading slots, unused
    styles += style(65, 2, 0xFFF, 10, "Default Paragraph Font", [b""])
    return _u16(len(header)) + header + styles


def _fonts():
    name = "Times New Roman".encode("utf-16-le") + b"\0\0"
    ffn = bytes([0x16]) + _u16(400) + b"\0\0" + b"\0" * 10 + b"\0" * 24 + name
    return _u16(1) + _u16(0) + bytes([len(ffn)]) + ffn


def make_word_document_stream(blocks):
    """The WordDocument and 1Table streams of a document."""
    text, paragraphs = _text_of(blocks)
    try:
        stored, compressed = text.encode("cp1252"), True
    except UnicodeEncodeError:
        stored, compressed = text.encode("utf-16-le"), False
    width = 1 if compressed else 2
    ccp = len(text)
    text_end = TEXT_START + len(stored)

    document = bytearray(TEXT_START)
    document += stored
    document = bytearray(_pad(bytes(document), SECTOR))

    # Character properties: one run, defaults. Paragraph properties: one run per paragraph.
    chpx_page = len(document) // SECTOR
    document += _fkp([(TEXT_START, text_end, None)], 1, lambda key: None)
    papx_pages, bounds, position = [], [], 0
    ends = [i for i, c in enumerate(text) if c in "\r\x07"]
    runs = []
    for end, kind in zip(ends, paragraphs):
        runs.append((TEXT_START + position * width, TEXT_START + (end + 1) * width, kind))
        position = end + 1
    for first in range(0, len(runs), 24):
        chunk = runs[first:first + 24]
        papx_pages.append(len(document) // SECTOR)
        bounds.append((chunk[0][0], chunk[-1][1]))
        document += _fkp(chunk, 13, _papx)

    table = bytearray()
    places = {}

    def put(index, data):
        places[index] = (len(table), len(data))
        table.extend(data)

    put(1, _stylesheet())
    put(6, _u32(0) + _u32(ccp) + _u16(0) + _u32(0xFFFFFFFF) + _u16(0) + _u32(0xFFFFFFFF))  # one section
    put(12, _u32(TEXT_START) + _u32(text_end) + _u32(chpx_page))
    put(13, b"".join(_u32(start) for start, _ in bounds) + _u32(bounds[-1][1])
        + b"".join(_u32(page) for page in papx_pages))
    put(15, _fonts())
    put(31, b"\0" * 500)  # document properties, all defaults
    fc = (TEXT_START * 2) | 0x40000000 if compressed else TEXT_START
    pcdt = _u32(0) + _u32(ccp) + _u16(0) + _u32(fc) + _u16(0)
    put(33, b"\x02" + _u32(len(pcdt)) + pcdt)

    fib = bytearray(0x384)
    fib[0:12] = _u16(0xA5EC) + _u16(0xC1) + _u16(0x6027) + _u16(0x409) + _u16(0) + _u16(0x1200)
    fib[0x0C:0x0E] = _u16(0xBF)
    fib[0x18:0x20] = _u32(TEXT_START) + _u32(text_end)
    fib[0x20:0x22] = _u16(14)
    fib[0x3C:0x3E] = _u16(0x409)  # lidFE, the last 16-bit value
    fib[0x3E:0x40] = _u16(22)
    fib[0x40:0x44] = _u32(len(document))  # cbMac
    fib[0x4C:0x50] = _u32(ccp)
    fib[0x98:0x9A] = _u16(93)
    for index, (offset, length) in places.items():
        fib[0x9A + 8 * index:0x9A + 8 * index + 8] = _u32(offset) + _u32(length)
    document[0:len(fib)] = fib
    return bytes(document), bytes(table)


def compound_file(streams):
    """An OLE2 compound file with the streams (name, bytes) in its root storage. Every stream is
    padded to 4096 bytes at least, so that all of them live in regular sectors."""
    streams = [(name, _pad(data, SECTOR) if len(data) >= 4096 else data + b"\0" * (4096 - len(data)))
               for name, data in streams]
    directory_sectors = (len(streams) + 1 + 3) // 4
    data_sectors = sum(len(data) // SECTOR for _, data in streams)
    used = directory_sectors + data_sectors
    fat_sectors = (used + 126) // 127
    fat = [0xFFFFFFFD] * fat_sectors
    starts = []

    def chain(count):
        start = len(fat)
        fat.extend(range(start + 1, start + count))
        fat.append(0xFFFFFFFE)
        return start

    directory_start = chain(directory_sectors)
    for _, data in streams:
        starts.append(chain(len(data) // SECTOR))
    fat += [0xFFFFFFFF] * (-len(fat) % 128)

    header = bytearray(SECTOR)
    header[0:8] = bytes.fromhex("d0cf11e0a1b11ae1")
    header[0x18:0x20] = _u16(0x3E) + _u16(3) + _u16(0xFFFE) + _u16(9)
    header[0x20:0x22] = _u16(6)
    header[0x2C:0x3C] = _u32(fat_sectors) + _u32(directory_start) + _u32(0) + _u32(4096)
    header[0x3C:0x4C] = _u32(0xFFFFFFFE) + _u32(0) + _u32(0xFFFFFFFE) + _u32(0)
    header[0x4C:0x200] = b"".join(_u32(i if i < fat_sectors else 0xFFFFFFFF) for i in range(109))

    def entry(name, kind, start, size, right=0xFFFFFFFF, child=0xFFFFFFFF):
        raw = bytearray(128)
        encoded = name.encode("utf-16-le")
        raw[0:len(encoded)] = encoded
        raw[0x40:0x44] = _u16(len(encoded) + 2) + bytes([kind, 1])
        raw[0x44:0x50] = _u32(0xFFFFFFFF) + _u32(right) + _u32(child)
        raw[0x74:0x7C] = _u32(start) + _u32(size)
        return bytes(raw)

    directory = entry("Root Entry", 5, 0xFFFFFFFE, 0, child=1 if streams else 0xFFFFFFFF)
    for i, (name, data) in enumerate(streams):
        right = i + 2 if i + 1 < len(streams) else 0xFFFFFFFF
        directory += entry(name, 2, starts[i], len(data), right=right)
    directory = _pad(directory, SECTOR)
    body = b"".join(_u32(v) for v in fat) + directory + b"".join(data for _, data in streams)
    return bytes(header) + body


def make_doc(blocks):
    """A Word 97-2003 document holding the blocks: paragraphs (strings) and tables (lists of rows)."""
    document, table = make_word_document_stream(blocks)
    return compound_file([("WordDocument", document), ("1Table", table)])


if __name__ == "__main__":
    sample = [
        "Minutes of the committee meeting",
        "Present:\tthe chair, the treasurer and the secretary.",
        [["Item", "Owner"], ["Budget for the spring fair", "Treasurer"]],
        "The meeting closed at nine o\u2019clock \u2013 next meeting in April.",
    ]
    with open(sys.argv[1] if len(sys.argv) > 1 else "sample.doc", "wb") as out:
        out.write(make_doc(sample))
