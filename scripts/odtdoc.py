#!/usr/bin/env python3
"""Writes a minimal OpenDocument text (.odt): paragraphs, headings and simple tables.

As a module:
    import odtdoc
    data = odtdoc.odt_bytes(["A heading", "A paragraph.", [["cell 1", "cell 2"], ["cell 3", "cell 4"]]],
                            headings={0})
    open("sample.odt", "wb").write(data)

From the command line (each argument a paragraph; "--table a|b;c|d" a table of two rows):
    scripts/odtdoc.py out.odt "First paragraph" --table "a|b;c|d" "Last paragraph"

The package follows the ODF packaging rules: "mimetype" is the first entry, stored without
compression or extra fields, followed by content.xml, styles.xml, meta.xml and the manifest.
Inside paragraphs, runs of spaces become text:s, tabs text:tab and line feeds text:line-break, so
the text reads back exactly.
"""

import io
import re
import sys
import zipfile
from xml.sax.saxutils import escape

MIMETYPE = "application/vnd.oasis.opendocument.text"

NAMESPACES = (
    'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
    'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
    'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
    'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
    'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
    'xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" '
    'xmlns:dc="http://purl.org/dc/elements/1.1/" '
    'office:version="1.3"'
)


def paragraph_content(text):
    """The content of a text:p for `text`: white space written so that it survives ODF's collapsing."""
    out = []
    for piece in re.split(r"(\t|\n| {2,}|^ | $)", text):
        if not piece:
            continue
        if piece == "\t":
            out.append("<text:tab/>")
        elif piece == "\n":
            out.append("<text:line-break/>")
        elif piece.strip(" ") == "":
            # Runs of spaces, and a space that starts or ends the paragraph, would collapse or vanish.
            out.append('<text:s text:c="%d"/>' % len(piece))
        else:
            out.append(escape(piece))
    return "".join(out)


def paragraph(text, heading=False):
    if heading:
        return '<text:h text:style-name="Heading_20_1" text:outline-level="1">%s</text:h>' % paragraph_content(text)
    return '<text:p text:style-name="Standard">%s</text:p>' % paragraph_content(text)


def table(rows, number):
    columns = max((len(r) for r in rows), default=1)
    cells = []
    for row in rows:
        cells.append("<table:table-row>")
        for i in range(columns):
            value = row[i] if i < len(row) else ""
            cells.append('<table:table-cell office:value-type="string">%s</table:table-cell>' % paragraph(value))
        cells.append("</table:table-row>")
    return ('<table:table table:name="Table%d"><table:table-column table:number-columns-repeated="%d"/>%s'
            "</table:table>" % (number, columns, "".join(cells)))


def content_xml(blocks, headings=()):
    body = []
    tables = 0
    for index, block in enumerate(blocks):
        if isinstance(block, str):
            body.append(paragraph(block, index in headings))
        else:
            tables += 1
            body.append(table(block, tables))
    # A table as the last block is followed by an empty paragraph, as word processors keep one.
    if blocks and not isinstance(blocks[-1], str):
        body.append('<text:p text:style-name="Standard"/>')
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content %s><office:body><office:text>%s'
            "</office:text></office:body></office:document-content>" % (NAMESPACES, "".join(body)))


def styles_xml():
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document-styles %s><office:styles>'
            '<style:style style:name="Standard" style:family="paragraph"/>'
            '<style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph">'
            '<style:text-properties fo:font-size="16pt" fo:font-weight="bold"/></style:style>'
            "</office:styles></office:document-styles>" % NAMESPACES)


def meta_xml():
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document-meta %s><office:meta>'
            "<meta:generator>odtdoc.py</meta:generator></office:meta></office:document-meta>" % NAMESPACES)


def manifest_xml():
    entries = [("/", MIMETYPE), ("content.xml", "text/xml"), ("styles.xml", "text/xml"), ("meta.xml", "text/xml")]
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" '
            'manifest:version="1.3">%s</manifest:manifest>'
            % "".join('<manifest:file-entry manifest:full-path="%s" manifest:media-type="%s"/>' % e for e in entries))


def odt_bytes(blocks, headings=()):
    """The bytes of an .odt holding `blocks`: strings are paragraphs (headings where their index is
    in `headings`), lists of rows of cell strings are tables."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as package:
        mimetype = zipfile.ZipInfo("mimetype", date_time=(2024, 1, 1, 0, 0, 0))
        mimetype.compress_type = zipfile.ZIP_STORED
        package.writestr(mimetype, MIMETYPE)
        for name, text in (("content.xml", content_xml(blocks, headings)), ("styles.xml", styles_xml()),
                           ("meta.xml", meta_xml()), ("META-INF/manifest.xml", manifest_xml())):
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            package.writestr(info, text.encode("utf-8"))
    return buffer.getvalue()


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().split("\n\n")[2], file=sys.stderr)
        return 2
    blocks = []
    args = iter(argv[1:])
    for arg in args:
        if arg == "--table":
            table_text = next(args, "")
            blocks.append([row.split("|") for row in table_text.split(";")])
        else:
            blocks.append(arg)
    with open(argv[0], "wb") as out:
        out.write(odt_bytes(blocks))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
