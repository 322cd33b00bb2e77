#!/usr/bin/env python3
"""Large hostile documents: makes each in a folder (sparse where it can, so that gigabytes cost no
disk) and times `lexomira-count --lengths 2 FILE` on it: wall time, peak memory (RSS), exit status
and the first line of the error. Every one should end in under 2 s and 300 MB with a clear error
(or, where the file is sound under its hostile size, with its text).

    bench/hostile_files.py [--count build/lexomira-count] [--keep DIR] [--timeout 120]

Needs GNU time (/usr/bin/time). The files:

  zip-bomb.docx         4,000,000,000 bytes of <w:t>a a</w:t> deflated to a few MB (about 1000:1)
  padded-bomb.docx      1 GiB of one paragraph, then random letters that keep the entry as a whole
                        under 100:1 (the ratio counted on the bytes read catches it)
  fat-repeated.doc      2 GiB; the header claims 4,000,000 FAT sectors and the DIFAT lists one
                        sector again and again
  fat-claims.doc        2 GiB; the same claim, with distinct sectors listed (a sound document else)
  word-stream.doc       a 1.94 GiB WordDocument stream holding a short text
  wfw2-claims-all.doc   2 GiB Word for Windows 2.0 file that claims all of itself as text
  zeros.docx            2 GiB of zeros
  odt-repeats.odt       table rows and cells repeated 999,999,999 times each
  wordperfect-2g.wp     2 GiB with a WordPerfect 5.1 header (refused unread: the file is held in memory)
  wordperfect-60m.wp    a sound WordPerfect 5.1 file of 60 MiB of text, just under that size limit
  rtf-style-cycle.rtf   100 MB of {\\cs1 } groups, cs1 and cs2 based on each other
  rtf-600m.rtf          600 MiB with an RTF header (refused unread: past the RTF size limit)
  altchunk-shared-styles.docx  100 altChunk imports naming one shared 15 MiB styles part
  altchunk-2490.docx    2,490 altChunk imports (under the 5,000-entry cap), one shared styles part
  altchunk-text.docx    a 120 MiB text/plain altChunk import, past the text limit
  repeated-3000.docx    a sound document of 3,000 identical paragraphs (over 200:1), read whole
  repeated-30000.docx   the same with 30,000 paragraphs

The bombs' CRC is left at 0: no reader gets to the end of them.
"""

import argparse
import array
import os
import random
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from worddoc import compound_file, make_word_document_stream  # noqa: E402

SECTOR = 512
GIB = 1 << 30
ENDOFCHAIN, FREESECT, FATSECT, DIFSECT = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFC

WORD_OPEN = (b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
             b'<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>')
WORD_CLOSE = b"</w:body></w:document>"
CONTENT_TYPES = (b'<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 b'<Override PartName="/word/document.xml" ContentType="application/'
                 b'vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
RELS = (b'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        b'<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
        b'relationships/officeDocument" Target="word/document.xml"/></Relationships>')


def write_zip(path, entries):
    """entries: (name, method, crc, compressed bytes or a list of chunks, inflated size)."""
    central = b""
    with open(path, "wb") as out:
        for name, method, crc, data, size in entries:
            chunks = data if isinstance(data, list) else [data]
            compressed = sum(len(c) for c in chunks)
            offset = out.tell()
            encoded = name.encode()
            out.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, method, 0, 0x21, crc, compressed, size,
                                  len(encoded), 0) + encoded)
            for chunk in chunks:
                out.write(chunk)
            central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, method, 0, 0x21, crc, compressed,
                                   size, len(encoded), 0, 0, 0, 0, 0, offset) + encoded
        start = out.tell()
        out.write(central)
        out.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central), start, 0))


def stored(name, data):
    return (name, 0, zlib.crc32(data), data, len(data))


def deflated_blocks(prefix, chunk, times, suffix):
    """A raw deflate stream of prefix + chunk * times + suffix, without compressing it all: each
    piece is compressed alone and full-flushed, so that the chunk's compressed block repeats."""
    def alone(data, final):
        co = zlib.compressobj(9, zlib.DEFLATED, -15)
        return co.compress(data) + (co.flush() if final else co.flush(zlib.Z_FULL_FLUSH))
    block = alone(chunk, False)
    return [alone(prefix, False)] + [block] * times + [alone(suffix, True)], len(prefix) + len(chunk) * times + len(suffix)


def docx_with(blocks, size):
    return [stored("[Content_Types].xml", CONTENT_TYPES), stored("_rels/.rels", RELS),
            ("word/document.xml", 8, 0, blocks, size)]


def make_zip_bomb(path):
    chunk = b"<w:t>a a</w:t>" * 74898  # about 1 MiB
    times = 4_000_000_000 // len(chunk) - 1
    blocks, size = deflated_blocks(WORD_OPEN + b"<w:p><w:r>", chunk, times, b"</w:r></w:p>" + WORD_CLOSE)
    write_zip(path, docx_with(blocks, size))


def make_padded_bomb(path):
    chunk = b"<w:p><w:r><w:t>a a</w:t></w:r></w:p>" * 29127  # about 1 MiB
    rng = random.Random(7)
    letters = bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz ") for _ in range(24 << 20))
    blocks, size = deflated_blocks(WORD_OPEN, chunk, 1024, b"<w:p><w:r><w:t>" + letters + b"</w:t></w:r></w:p>"
                                   + WORD_CLOSE)
    write_zip(path, docx_with(blocks, size))


def make_repeated_paragraphs(path, times):
    """A sound document of one paragraph repeated, as forms and generated reports are: it deflates
    far better than 100:1 and must be read, not refused."""
    paragraph = (b'<w:p><w:pPr><w:pStyle w:val="Normal"/></w:pPr><w:r><w:t xml:space="preserve">The '
                 b'applicant confirms that the details given on this form are true.</w:t></w:r></w:p>')
    xml = WORD_OPEN + paragraph * times + WORD_CLOSE
    co = zlib.compressobj(6, zlib.DEFLATED, -15)
    data = co.compress(xml) + co.flush()
    write_zip(path, [stored("[Content_Types].xml", CONTENT_TYPES), stored("_rels/.rels", RELS),
                     ("word/document.xml", 8, zlib.crc32(xml), data, len(xml))])


def make_rtf_style_cycle(path):
    """100 MB of groups applying a character style based on another that is based on it."""
    with open(path, "wb") as out:
        out.write(b"{\\rtf1\\ansi{\\stylesheet{\\*\\cs1 \\additive\\sbasedon2 One;}"
                  b"{\\*\\cs2 \\additive\\sbasedon1 Two;}}")
        chunk = b"{\\cs1 }" * (1 << 17)
        for _ in range(100_000_000 // len(chunk)):
            out.write(chunk)
        out.write(b"end}")


def make_rtf_600m(path):
    """600 MiB, sparse, with an RTF header."""
    with open(path, "wb") as out:
        out.write(b"{\\rtf1\\ansi a")
        out.truncate(600 << 20)


W_NS = b'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
R_NS = b'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
REL_NS = b'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
MAIN_TYPE = b"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"


def write_deflated_zip(path, entries):
    """entries: (name, bytes), deflated as an office suite does."""
    import zipfile
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            z.writestr(name, data)


def relationships(rels):
    body = b"".join(b'<Relationship Id="%s" Type="%s" Target="%s"/>' % r for r in rels)
    return b'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' + body + \
        b"</Relationships>"


def make_alt_chunks(path, imports, styles_bytes, extra=None):
    """A main part importing `imports` main-document parts through altChunk, all naming one shared
    styles part of about `styles_bytes` that hides a style (so that it must be parsed)."""
    style = (b'<w:style w:type="character" w:styleId="S%d"><w:name w:val="Style %d"/>'
             b'<w:rPr><w:vanish/></w:rPr></w:style>')
    styles = [b'<w:styles ' + W_NS + b'>']
    size, n = 0, 0
    while size < styles_bytes:
        piece = style % (n, n)
        styles.append(piece)
        size += len(piece)
        n += 1
    styles.append(b"</w:styles>")
    overrides = b'<Override PartName="/word/document.xml" ContentType="%s"/>' % MAIN_TYPE
    overrides += b"".join(b'<Override PartName="/word/c%d.xml" ContentType="%s"/>' % (i, MAIN_TYPE)
                          for i in range(imports))
    types = (b'<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' + overrides +
             (extra[0] if extra else b"") + b"</Types>")
    main_rels = [(b"rIdS", REL_NS + b"styles", b"styles.xml")]
    main_rels += [(b"rId%d" % i, REL_NS + b"aFChunk", b"c%d.xml" % i) for i in range(imports)]
    body = b"".join(b'<w:altChunk r:id="rId%d"/>' % i for i in range(imports))
    entries = [("[Content_Types].xml", types), ("_rels/.rels", RELS),
               ("word/document.xml", b"<w:document " + W_NS + b" " + R_NS + b"><w:body>" + body +
                (extra[1] if extra else b"") + b"</w:body></w:document>"),
               ("word/_rels/document.xml.rels", relationships(main_rels + (extra[2] if extra else []))),
               ("word/styles.xml", b"".join(styles))]
    for i in range(imports):
        entries.append(("word/c%d.xml" % i, b"<w:document " + W_NS + b"><w:body><w:p><w:r><w:t>import %d"
                        b"</w:t></w:r></w:p></w:body></w:document>" % i))
        entries.append(("word/_rels/c%d.xml.rels" % i, relationships([(b"rIdS", REL_NS + b"styles",
                                                                         b"styles.xml")])))
    entries += extra[3] if extra else []
    write_deflated_zip(path, entries)


def make_alt_chunk_text(path):
    """A main part importing 120 MiB of plain text through altChunk: past the text limit."""
    line = b"the same line of plain text again and again\r\n"
    text = line * ((120 << 20) // len(line))
    extra = (b'<Override PartName="/word/big.txt" ContentType="text/plain"/>',
             b'<w:altChunk r:id="rIdT"/>', [(b"rIdT", REL_NS + b"aFChunk", b"big.txt")],
             [("word/big.txt", text)])
    make_alt_chunks(path, 0, 0, extra)


def small_doc():
    document, table = make_word_document_stream(["A short document inside a large file."])
    return document, table


def make_fat_claims(path, repeated):
    base = bytearray(compound_file(list(zip(("WordDocument", "1Table"), small_doc()))))
    claimed = 4_000_000
    struct.pack_into("<I", base, 0x2C, claimed)
    listed = claimed - 109
    difat_sectors = (listed + 126) // 127
    difat_start = 1_000_000
    struct.pack_into("<I", base, 0x44, difat_start)
    struct.pack_into("<I", base, 0x48, difat_sectors)
    far = 2_000_000  # distinct sectors listed, inside the file, beyond the document
    header_list = [0] + ([0] * 108 if repeated else list(range(far, far + 108)))
    struct.pack_into("<109I", base, 0x4C, *header_list)
    with open(path, "wb") as out:
        out.write(base)
        out.seek((difat_start + 1) * SECTOR)
        nxt = far + 108
        for s in range(difat_sectors):
            if repeated:
                entries = array.array("I", [0] * 127)
            else:
                entries = array.array("I", range(nxt, nxt + 127))
                nxt += 127
            entries.append(difat_start + s + 1 if s + 1 < difat_sectors else ENDOFCHAIN)
            out.write(entries.tobytes())
        out.truncate(2 * GIB)


def make_word_stream(path):
    """A compound file whose WordDocument stream is 1.94 GiB: a real FIB and text at its start,
    zeros after; the FAT (16 MB) is written out, the rest is sparse."""
    document, table = small_doc()
    table = table + b"\0" * (-len(table) % SECTOR)
    table += b"\0" * max(0, 4096 - len(table))
    word_size = int(1.94 * GIB) // SECTOR * SECTOR
    word_sectors = word_size // SECTOR
    table_sectors = len(table) // SECTOR
    fat_sectors = 1
    while True:
        difat_sectors = (max(0, fat_sectors - 109) + 126) // 127
        total = fat_sectors + difat_sectors + 1 + table_sectors + word_sectors
        if (total + 127) // 128 <= fat_sectors:
            break
        fat_sectors = (total + 127) // 128
    fat = array.array("I", [FATSECT] * fat_sectors + [DIFSECT] * difat_sectors)
    directory_sector = len(fat)
    fat.append(ENDOFCHAIN)
    table_start = len(fat)
    fat.extend(range(table_start + 1, table_start + table_sectors))
    fat.append(ENDOFCHAIN)
    word_start = len(fat)
    fat.extend(range(word_start + 1, word_start + word_sectors))
    fat.append(ENDOFCHAIN)
    fat.extend([FREESECT] * (fat_sectors * 128 - len(fat)))

    header = bytearray(SECTOR)
    header[0:8] = bytes.fromhex("d0cf11e0a1b11ae1")
    struct.pack_into("<HHHHH", header, 0x18, 0x3E, 3, 0xFFFE, 9, 6)
    struct.pack_into("<IIII", header, 0x2C, fat_sectors, directory_sector, 0, 4096)
    struct.pack_into("<IIII", header, 0x3C, ENDOFCHAIN, 0, fat_sectors if difat_sectors else ENDOFCHAIN,
                     difat_sectors)
    struct.pack_into("<109I", header, 0x4C, *[i if i < fat_sectors else FREESECT for i in range(109)])
    difat = array.array("I")
    rest = list(range(109, fat_sectors))
    for s in range(difat_sectors):
        part = rest[127 * s:127 * (s + 1)]
        difat.extend(part + [FREESECT] * (127 - len(part)))
        difat.append(fat_sectors + s + 1 if s + 1 < difat_sectors else ENDOFCHAIN)

    def entry(name, kind, start, size, right=FREESECT, child=FREESECT):
        raw = bytearray(128)
        encoded = name.encode("utf-16-le")
        raw[0:len(encoded)] = encoded
        struct.pack_into("<HBB", raw, 0x40, len(encoded) + 2, kind, 1)
        struct.pack_into("<III", raw, 0x44, FREESECT, right, child)
        struct.pack_into("<II", raw, 0x74, start, size)
        return bytes(raw)

    directory = (entry("Root Entry", 5, ENDOFCHAIN, 0, child=1) + entry("WordDocument", 2, word_start, word_size, right=2)
                 + entry("1Table", 2, table_start, len(table)) + bytes(128))
    with open(path, "wb") as out:
        out.write(header)
        out.write(fat.tobytes())
        out.write(difat.tobytes())
        out.write(directory)
        out.write(table)
        out.write(document)
        out.truncate((1 + total) * SECTOR)


def make_wfw2(path):
    header = bytearray(0x80)
    header[0:4] = b"\xDB\xA5\x2D\x00"
    struct.pack_into("<I", header, 0x18, 0x80)
    struct.pack_into("<I", header, 0x34, 2 * GIB - 0x80)
    with open(path, "wb") as out:
        out.write(header)
        out.truncate(2 * GIB)


def make_zeros(path):
    with open(path, "wb") as out:
        out.truncate(2 * GIB)


def make_odt_repeats(path):
    content = (b'<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
               b'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
               b'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"><office:body><office:text>'
               b'<table:table><table:table-row table:number-rows-repeated="999999999"><table:table-cell '
               b'table:number-columns-repeated="999999999"><text:p>cell text</text:p></table:table-cell>'
               b'</table:table-row></table:table></office:text></office:body></office:document-content>')
    co = zlib.compressobj(9, zlib.DEFLATED, -15)
    write_zip(path, [stored("mimetype", b"application/vnd.oasis.opendocument.text"),
                     ("content.xml", 8, zlib.crc32(content), co.compress(content) + co.flush(), len(content))])


def word_perfect5_header():
    return b"\xFFWPC" + struct.pack("<I", 16) + bytes([1, 0x0A, 0, 1]) + bytes(4)


def make_wordperfect_2g(path):
    with open(path, "wb") as out:
        out.write(word_perfect5_header() + b"text\x0A")
        out.truncate(2 * GIB)


def make_wordperfect_60m(path):
    paragraph = b"a b " * 250 + b"\x0A"
    with open(path, "wb") as out:
        out.write(word_perfect5_header())
        for _ in range(60 * 1024 * 1024 // len(paragraph)):
            out.write(paragraph)


FILES = [
    ("zip-bomb.docx", make_zip_bomb),
    ("padded-bomb.docx", make_padded_bomb),
    ("fat-repeated.doc", lambda p: make_fat_claims(p, True)),
    ("fat-claims.doc", lambda p: make_fat_claims(p, False)),
    ("word-stream.doc", make_word_stream),
    ("wfw2-claims-all.doc", make_wfw2),
    ("zeros.docx", make_zeros),
    ("odt-repeats.odt", make_odt_repeats),
    ("wordperfect-2g.wp", make_wordperfect_2g),
    ("wordperfect-60m.wp", make_wordperfect_60m),
    ("rtf-style-cycle.rtf", make_rtf_style_cycle),
    ("rtf-600m.rtf", make_rtf_600m),
    ("altchunk-shared-styles.docx", lambda p: make_alt_chunks(p, 100, 15 << 20)),
    ("altchunk-2490.docx", lambda p: make_alt_chunks(p, 2490, 1 << 20)),
    ("altchunk-text.docx", make_alt_chunk_text),
    ("repeated-3000.docx", lambda p: make_repeated_paragraphs(p, 3000)),
    ("repeated-30000.docx", lambda p: make_repeated_paragraphs(p, 30000)),
]


def measure(count, path, timeout):
    start = time.perf_counter()
    # Its own session, so that a time-out ends the reader and whatever it started.
    process = subprocess.Popen(["/usr/bin/time", "-f", "%M", count, "--lengths", "2", path], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        stdout, stderr = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.communicate()
        return None, None, None, f"timed out after {timeout:.0f} s"
    elapsed = time.perf_counter() - start
    run = subprocess.CompletedProcess(process.args, process.returncode, stdout, stderr)
    lines = run.stderr.strip().splitlines()
    peak_kib = int(lines[-1]) if lines and lines[-1].isdigit() else None
    message = lines[0] if len(lines) > 1 else (run.stdout.strip().splitlines() or [""])[0]
    return elapsed, peak_kib, run.returncode, message


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", default="build/lexomira-count")
    parser.add_argument("--keep", help="make the files in this folder and keep them")
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--only", help="names (comma-separated) of the files to make and time")
    args = parser.parse_args()
    folder = args.keep or tempfile.mkdtemp(prefix="hostile-")
    os.makedirs(folder, exist_ok=True)
    wanted = set(args.only.split(",")) if args.only else None
    print("file\tseconds\tpeak MB\texit\tmessage")
    try:
        for name, make in FILES:
            if wanted and name not in wanted:
                continue
            path = os.path.join(folder, name)
            if not os.path.exists(path):
                make(path)
            elapsed, peak, code, message = measure(args.count, path, args.timeout)
            shown = "-" if elapsed is None else f"{elapsed:.2f}"
            mb = "-" if peak is None else f"{peak / 1024:.0f}"
            print(f"{name}\t{shown}\t{mb}\t{code}\t{message[:150]}", flush=True)
    finally:
        if not args.keep:
            for name, _ in FILES:
                if os.path.exists(os.path.join(folder, name)):
                    os.remove(os.path.join(folder, name))
            os.rmdir(folder)


if __name__ == "__main__":
    main()
