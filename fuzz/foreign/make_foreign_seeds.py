#!/usr/bin/env python3
"""Writes the seeds of the WordPerfect, Works and Macintosh fuzz targets: small files built byte by
byte (tests/documents/foreign/ForeignFiles.h builds the same bytes for most of them, for the reader
tests), and files that only carry a format's signature, from which the fuzzer finds its way into the
library's parser.

Usage: fuzz/foreign/make_foreign_seeds.py [SEEDS_FOLDER]   (default: fuzz/seeds beside this script)
"""
import pathlib
import struct
import sys


def word_perfect5(body, key=0, minor=1):
    # Header: signature, where the text starts, product 1, file type 10 (document), version
    # 0.minor, encryption key, reserved.
    return b"\xFFWPC" + struct.pack("<I", 16) + bytes([1, 0x0A, 0, minor]) + struct.pack("<H", key) + b"\0\0" + body


def word_perfect42(body):
    # No header: a 6-byte function group (0xCB ... 0xCB), then text; 0x0A ends a paragraph.
    return b"\xCB\x0A\x01\xF6\x01\xCB" + body


def fkp(first, limit):
    page = struct.pack("<IIH", first, limit, 0xFFFF)
    return page + bytes(127 - len(page)) + b"\x01"


def windows_write(text):
    fc_mac = 128 + len(text)
    pn_char = (fc_mac + 127) // 128
    pn_para = pn_char + 1
    pn_end = pn_para + 1
    header = struct.pack("<HHH", 0xBE31, 0, 0xAB00) + bytes(8) + struct.pack("<I", fc_mac)
    header += struct.pack("<6H", pn_para, pn_end, pn_end, pn_end, pn_end, pn_end)
    header += bytes(96 - len(header)) + struct.pack("<H", pn_end)
    header += bytes(128 - len(header))
    return header + text + bytes(pn_char * 128 - fc_mac) + fkp(128, fc_mac) + fkp(128, fc_mac)


def mac_print_record():
    # The 120-byte print record (TPrint) of a Macintosh document: US Letter at 72 dpi, the printable
    # page (0,0)-(730,576) inside the paper (-18,-18)-(774,594), one copy of pages 1 to 9999.
    page = struct.pack(">4h", 0, 0, 730, 576)
    record = struct.pack(">h", 3) + struct.pack(">3h", 0, 72, 72) + page
    record += struct.pack(">4h", -18, -18, 774, 594)
    record += struct.pack(">3hBb", 0, 792, 612, 0, 0)
    record += struct.pack(">3h", 0, 72, 72) + page
    record += bytes(16)
    record += struct.pack(">3hBb", 1, 9999, 1, 0, 0) + bytes(8) + struct.pack(">hbb", 0, 0, 0)
    return record + bytes(38)


def macwrite_paragraph(text):
    # A paragraph's text (ending with CR), padded to an even length, then its one style run:
    # from character 0, 12 points, plain, font 3 (Geneva).
    block = struct.pack(">H", len(text)) + text
    block += bytes(len(block) % 2)
    return block + struct.pack(">H", 6) + struct.pack(">HBBH", 0, 12, 0, 3)


def macwrite_window(informations=0, count=0):
    # One of the three 46-byte window records (footer, header, main text): selection, where the
    # paragraph records are, no line heights, no page number, date or time field.
    window = bytes(12) + struct.pack(">IHIH", informations, count, 0, 0)
    return window + struct.pack(">6h", *[-1] * 6) + bytes(6) + struct.pack(">hh", 0, 3)


def macwrite45(paragraphs):
    # MacWrite 4.5 to 5.0 (version 6): the 40-byte header (version, paragraphs in the main text,
    # header and footer, first page number, no free list), the print record, the footer, header
    # and main window records, then the main text's 16-byte paragraph records (height, top,
    # page, where its text is, 12-point Geneva) and the paragraphs.
    informations = 40 + 120 + 3 * 46
    data = informations + 16 * len(paragraphs)
    records = b""
    blocks = b""
    for i, text in enumerate(paragraphs):
        block = macwrite_paragraph(text)
        at = data + len(blocks)
        records += struct.pack(">hhB3xBBHHH", 16, 16 * i, 0, 0, at >> 16, at & 0xFFFF, len(block), 0x1B00)
        blocks += block
    header = struct.pack(">Hhhh", 6, len(paragraphs), 0, 0) + bytes(8) + struct.pack(">h", 1) + bytes(22)
    windows = macwrite_window() + macwrite_window() + macwrite_window(informations, len(records))
    return header + mac_print_record() + windows + records + blocks


def macwrite22(paragraphs):
    # MacWrite 1.0 to 2.2 (version 3): the 20-byte header (version, where the paragraphs start,
    # paragraphs in the main text, header and footer, first page number), the print record, three
    # 34-byte window records, 8-byte paragraph records (height, top, page), then each paragraph
    # as a type (1: text), a size and its text.
    records = b"".join(struct.pack(">hhbHB", 16, 16 * i, 0, 0, 0) for i in range(len(paragraphs)))
    blocks = b""
    for text in paragraphs:
        block = macwrite_paragraph(text)
        blocks += struct.pack(">hh", 1, len(block)) + block
    window = bytes(12) + struct.pack(">6h", *[-1] * 6) + b"\xFF" * 5 + bytes(5)
    data = 20 + 120 + 3 * len(window) + len(records)
    header = struct.pack(">HHhhh", 3, data, len(paragraphs), 0, 0) + bytes(8) + struct.pack(">h", 1)
    return header + mac_print_record() + window * 3 + records + blocks


def word_for_macintosh(text, version=5):
    # Word 4 or 5 for Macintosh: the signature, where the text starts (256) and ends, the end of
    # the file, the lengths of the main text, footnotes and headers, a zone table with every
    # zone empty (no styles, no property pages: default formatting), then the text; 0x0D ends
    # a paragraph.
    start = 0x100
    header = b"\xFE\x37\x00" + (b"\x23" if version == 5 else b"\x1C") + bytes(16)
    header += struct.pack(">III", start, start + len(text), start + len(text)) + bytes(4)
    header += struct.pack(">III", len(text), 0, 0)
    return header + bytes(start - len(header)) + text


def clarisworks_text_zone(text, paragraph_records):
    # The main text zone: a DSET record (no children; a text zone, main position, id 1; the
    # number of characters, one text block, one paragraph run, no font run), then its sub-zones,
    # each a size and its records: the paragraph run, font runs (none), tokens (none), the block
    # sizes and the text block.
    dset = struct.pack(">H", 0) + bytes(10) + bytes([1, 0]) + struct.pack(">H", 1)
    dset += struct.pack(">HHIHHH", 0, 0, len(text), 1, 1, 0)
    zone = b"DSET" + struct.pack(">I", len(dset)) + dset
    zone += struct.pack(">I", len(paragraph_records)) + paragraph_records
    zone += bytes(4) + bytes(4)
    zone += struct.pack(">I", 10) + struct.pack(">IH", 0, len(text)) + bytes(4)
    return zone + struct.pack(">I", len(text)) + text


def clarisworks_header_start(version, zone0_size):
    # The 8-byte signature (version, "BOBO"), then the document's first header zone: page size
    # (792 x 612 points) and margins (72 points).
    header = bytes([version, 0, 0, 0]) + b"BOBO"
    zone0 = struct.pack(">5h", 1, 0, 0, 0, 0) + struct.pack(">8h", 792, 612, 72, 72, 72, 72, 0, 0)
    return header + zone0 + bytes(zone0_size - len(zone0))


def clarisworks_kind(size):
    # The zone that says what the document is: 1, a word-processing document, shown as one.
    kind = bytes(16) + bytes([1, 1])
    return kind + bytes(size - len(kind))


def clarisworks1(text):
    # ClarisWorks 1: the header (first zone; the current ruler (92 bytes), zone id and font;
    # the document kind; the document font), the ruler list (one ruler), the print record and the
    # 352-byte document information (one page, one column), then the main text zone with one
    # paragraph run (ruler 0 from character 0). Paragraphs end with CR.
    ruler = bytes(92)
    document = clarisworks_header_start(1, 114) + ruler + bytes(2 + 10) + clarisworks_kind(50)
    document += struct.pack(">IHhhHHh", 12 + len(ruler), 1, 0, 0, len(ruler), 0, 0) + ruler
    document += struct.pack(">HH", 0, 120) + mac_print_record()
    info = bytes(30) + struct.pack(">hh", 1, 1) + bytes(8) + struct.pack(">hh", 1, 0)
    document += info + bytes(352 - len(info))
    return document + clarisworks_text_zone(text, struct.pack(">IH", 0, 0)) + bytes(4)


def clarisworks4(text):
    # ClarisWorks 4: the header (first zone; the current ruler (96 bytes), zone id and font; the
    # document kind; an empty document summary and link information; the print record; four
    # empty zones), the 372-byte document information (one page), then the main text zone with
    # one paragraph run (style 0 from character 0) and no section list. Paragraphs end with CR.
    document = clarisworks_header_start(4, 120) + bytes(96 + 4 + 12) + clarisworks_kind(92)
    document += bytes(6 * 4) + bytes(4)
    document += struct.pack(">HH", 0, 120) + mac_print_record() + bytes(4 * 4)
    info = bytes(30) + struct.pack(">hh", 1, 1)
    document += info + bytes(372 - len(info))
    return document + clarisworks_text_zone(text, struct.pack(">IhH", 0, 0, 0)) + bytes(4) + bytes(4)


SEEDS = {
    "wpd": {
        "paragraphs-5.1.wp": word_perfect5(b"First paragraph\x0ASoft\x0Dwrapped line\x0ALast"),
        "paragraphs-5.0.wp": word_perfect5(b"Version 5.0\x0A", minor=0),
        "encrypted-5.1.wp": word_perfect5(b"Secret\x0A", key=0x1234),
        "functions-5.1.wp": word_perfect5(b"One two\x0A\xC0\x01\x02\x03\x04\x05\x06\xC0three\x0C" b"four\x0A"),
        "paragraphs-4.2.wp": word_perfect42(b"Hello world\x0ASecond\x09tabbed\x0A"),
        "encrypted-4.2.wp": b"\xFE\xFF\x61\x61\x12\x34\x01\x02abc",
    },
    "wps": {
        "write.wri": windows_write(b"Hello Write\r\nSecond paragraph\r\n"),
        "works2-signature.wps": b"\x01\xFE" + bytes(382),
        "pocket-word-signature.psw": b"{\\pwi\x15" + bytes(250),
    },
    "mwaw": {
        "macwrite45-paragraphs.mw": macwrite45([b"Hello MacWrite\r", b"Second paragraph\r"]),
        "macwrite22-paragraphs.mw": macwrite22([b"Old MacWrite\r", b"Second paragraph\r"]),
        "word5-paragraphs.mcw": word_for_macintosh(b"Hello Word\rSecond paragraph\r"),
        "word4-paragraphs.mcw": word_for_macintosh(b"Word 4 text\r", version=4),
        "clarisworks4-paragraphs.cwk": clarisworks4(b"Hello ClarisWorks\rSecond paragraph\r"),
        "clarisworks1-paragraphs.cwk": clarisworks1(b"Old ClarisWorks\rSecond paragraph\r"),
        "word5-signature.mcw": b"\xFE\x37\x00\x23" + bytes(508),
        "clarisworks-signature.cwk": b"\x06\x07\xE1\x00BOBO" + bytes(504),
        "macwrite-signature.mw": b"\x00\x06" + bytes(510),
        "greatworks-signature.gw": b"\x01\x00ZWRT" + bytes(506),
    },
}


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / "seeds"
    for folder, files in SEEDS.items():
        (root / folder).mkdir(parents=True, exist_ok=True)
        for name, data in files.items():
            (root / folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
