#!/usr/bin/env python3
"""Writes small RTF documents in the shape Word writes them: paragraphs and simple tables.

    from rtfdoc import rtf_document
    text = rtf_document(["A paragraph.", [["cell 1", "cell 2"], ["cell 3", "cell 4"]], "Caf\u00e9 \u2013 \U0001F600"])

Every block is a paragraph (a string; a line feed in it becomes a manual line break, a tab a tab)
or a table (a list of rows, each a list of cell strings). Characters of Windows-1252 beyond ASCII
are written as \\'hh, all others as \\uN? with N the signed UTF-16 code unit, a surrogate pair as
two of them, as Word writes them.

As a command: rtfdoc.py INPUT.txt OUTPUT.rtf turns a UTF-8 text file into a document, one
paragraph per line; consecutive lines holding tabs become the rows of a table.
"""

import sys

_HEADER = (
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\\deflang1033"
    "{\\fonttbl{\\f0\\froman\\fcharset0\\fprq2 Times New Roman;}{\\f1\\fswiss\\fcharset0\\fprq2 Arial;}}"
    "{\\colortbl;\\red0\\green0\\blue0;}"
    "{\\stylesheet{\\ql \\f0\\fs24 \\snext0 Normal;}}"
    "{\\info{\\title %s}}"
    "\\paperw11906\\paperh16838\\margl1440\\margr1440\\margt1440\\margb1440\n"
)

_CELL_WIDTH = 2880  # twips


def rtf_escape(text):
    """The RTF spelling of text: specials escaped, tabs and line feeds as control words."""
    out = []
    for ch in text:
        code = ord(ch)
        if ch in "\\{}":
            out.append("\\" + ch)
        elif ch == "\t":
            out.append("\\tab ")
        elif ch == "\n":
            out.append("\\line ")
        elif ch == "\u00a0":
            out.append("\\~")
        elif 32 <= code < 127:
            out.append(ch)
        elif code < 32:
            continue  # other control characters have no place in a paragraph
        else:
            try:
                byte = ch.encode("cp1252")
                out.append("\\'%02x" % byte[0])
            except UnicodeEncodeError:
                utf16 = ch.encode("utf-16-le")
                for i in range(0, len(utf16), 2):
                    unit = utf16[i] | (utf16[i + 1] << 8)
                    if unit > 32767:
                        unit -= 65536
                    out.append("\\u%d?" % unit)
    return "".join(out)


def _paragraph(text):
    return "\\pard\\plain \\ql\\f0\\fs24 %s\\par\n" % rtf_escape(text)


def _table(rows):
    columns = max((len(row) for row in rows), default=0)
    out = []
    for row in rows:
        cells = list(row) + [""] * (columns - len(row))
        definition = "\\trowd\\trgaph108\\trleft0" + "".join(
            "\\cellx%d" % (_CELL_WIDTH * (i + 1)) for i in range(columns))
        out.append(definition + "\n")
        for cell in cells:
            out.append("\\pard\\plain \\intbl\\f0\\fs24 %s\\cell\n" % rtf_escape(cell))
        out.append(definition + "\\row\n")
    # Word keeps a paragraph after every table.
    return "".join(out)


def rtf_document(blocks, title=""):
    """The RTF text of a document made of paragraphs (strings) and tables (lists of rows)."""
    parts = [_HEADER % rtf_escape(title)]
    for block in blocks:
        if isinstance(block, str):
            parts.append(_paragraph(block))
        else:
            parts.append(_table(block))
    if blocks and not isinstance(blocks[-1], str):
        parts.append(_paragraph(""))
    parts.append("}")
    return "".join(parts)


def _blocks_from_lines(lines):
    blocks = []
    for line in lines:
        if "\t" in line:
            cells = line.split("\t")
            if blocks and isinstance(blocks[-1], list):
                blocks[-1].append(cells)
            else:
                blocks.append([cells])
        else:
            blocks.append(line)
    return blocks


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: rtfdoc.py INPUT.txt OUTPUT.rtf\n")
        return 2
    with open(argv[1], encoding="utf-8") as f:
        lines = f.read().splitlines()
    with open(argv[2], "w", encoding="ascii", newline="\r\n") as f:
        f.write(rtf_document(_blocks_from_lines(lines)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
