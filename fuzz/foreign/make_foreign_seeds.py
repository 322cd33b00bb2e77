#!/usr/bin/env python3
"""Writes the seeds of the WordPerfect, Works and Macintosh fuzz targets: small files built byte by
byte (the same ones tests/documents/foreign/ForeignFiles.h builds), and files that only carry a format's
signature, from which the fuzzer finds its way into the library's parser.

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
