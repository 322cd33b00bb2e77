// Other word processors' files built byte by byte for the reader tests (fuzz/foreign/make_foreign_seeds.py
// writes the same bytes as fuzz seeds). Macintosh files are big-endian and are read from their data
// fork alone, without the type and creator a Macintosh keeps beside them.
#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <initializer_list>

namespace lexomira::test {

// A WordPerfect 5.x document: the 16-byte header ("\xFFWPC", where the text starts, product 1,
// file type 10 = document, version 0.minor, encryption key), then `body` in WordPerfect's own
// codes: text, 0x0A a hard return (a paragraph end), 0x0D a soft return (where a line wrapped).
inline QByteArray makeWordPerfect5(const QByteArray& body, std::uint16_t encryptionKey = 0, char minor = 1)
{
    QByteArray file("\xFFWPC\x10\0\0\0\x01\x0A\0", 11);
    file += minor;
    file += static_cast<char>(encryptionKey & 0xFF);
    file += static_cast<char>(encryptionKey >> 8);
    file += QByteArray(2, '\0');
    return file + body;
}

// A WordPerfect 4.2 document, which has no header: it opens here with a 6-byte function group
// (0xCB ... 0xCB, as WordPerfect writes it), then `body`: text, 0x0A a hard return, 0x09 a tab.
inline QByteArray makeWordPerfect42(const QByteArray& body)
{
    return QByteArray("\xCB\x0A\x01\xF6\x01\xCB", 6) + body;
}

// A Windows Write 3.0 document: the 128-byte header, `text` (paragraphs end with CR LF) from byte
// 128, then one page of character and one of paragraph properties, each a single run with the
// default properties.
inline QByteArray makeWindowsWrite(const QByteArray& text)
{
    auto le16 = [](QByteArray& out, unsigned v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    const unsigned fcMac = 128 + static_cast<unsigned>(text.size());
    const unsigned pnChar = (fcMac + 127) / 128;
    const unsigned pnPara = pnChar + 1;
    const unsigned pnEnd = pnPara + 1;
    QByteArray file;
    le16(file, 0xBE31); // Write's identifier
    le16(file, 0);
    le16(file, 0xAB00); // the tool
    file += QByteArray(8, '\0');
    le16(file, fcMac & 0xFFFF);
    le16(file, fcMac >> 16);
    le16(file, pnPara);
    for (int i = 0; i < 5; ++i)
        le16(file, pnEnd); // no font, section, page or font-name tables
    file += QByteArray(96 - file.size(), '\0');
    le16(file, pnEnd); // pages in the file: never 0 in Write (0 is Word for DOS)
    file += QByteArray(128 - file.size(), '\0');
    file += text;
    file += QByteArray(static_cast<int>(pnChar * 128 - fcMac), '\0');
    for (int page = 0; page < 2; ++page) {
        QByteArray fkp;
        le16(fkp, 128);
        le16(fkp, 0); // the first character the page describes
        le16(fkp, fcMac & 0xFFFF);
        le16(fkp, fcMac >> 16);
        le16(fkp, 0xFFFF); // one run to the end of the text, default properties
        fkp += QByteArray(127 - fkp.size(), '\0');
        fkp += '\x01'; // one run
        file += fkp;
    }
    return file;
}

// Big-endian numbers, as Macintosh files keep them.
inline void appendBigEndian(QByteArray& out, std::uint32_t value, int bytes)
{
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// The 120-byte print record of a Macintosh document: US Letter at 72 dpi, the printable page
// (0,0)-(730,576) inside the paper (-18,-18)-(774,594), one copy of pages 1 to 9999.
inline QByteArray makeMacPrintRecord()
{
    QByteArray record;
    auto shorts = [&record](std::initializer_list<int> values) {
        for (int v : values)
            appendBigEndian(record, static_cast<std::uint16_t>(v), 2);
    };
    shorts({ 3, 0, 72, 72, 0, 0, 730, 576 }); // version; device, resolution, page
    shorts({ -18, -18, 774, 594 }); // paper
    shorts({ 0, 792, 612, 0 }); // style: device, paper height and width, port and feed
    shorts({ 0, 72, 72, 0, 0, 730, 576 }); // the printer's own page
    record += QByteArray(16, '\0');
    shorts({ 1, 9999, 1 }); // job: pages, copies
    record += QByteArray(120 - record.size(), '\0');
    return record;
}

// A paragraph's text in a MacWrite file: its length, the text (ending with CR) padded to an even
// length, then its one style run: from character 0, 12 points, plain, font 3 (Geneva).
inline QByteArray makeMacWriteParagraph(const QByteArray& text)
{
    QByteArray block;
    appendBigEndian(block, static_cast<std::uint32_t>(text.size()), 2);
    block += text;
    if (block.size() % 2)
        block += '\0';
    appendBigEndian(block, 6, 2);
    appendBigEndian(block, 0, 2);
    block += '\x0C';
    block += '\0';
    appendBigEndian(block, 3, 2);
    return block;
}

// A MacWrite 4.5 to 5.0 document (version 6): the 40-byte header (version, paragraphs in the main
// text, header and footer, first page number, no free list), the print record, the footer, header
// and main window records (46 bytes: where the paragraph records are, no line heights, no page
// number, date or time field), the main text's 16-byte paragraph records (height, top, page,
// where its text is, 12-point Geneva), then the paragraphs.
inline QByteArray makeMacWrite45(const QList<QByteArray>& paragraphs)
{
    const auto count = static_cast<std::uint32_t>(paragraphs.size());
    const std::uint32_t informations = 40 + 120 + 3 * 46;
    const std::uint32_t data = informations + 16 * count;
    QByteArray records;
    QByteArray blocks;
    for (std::uint32_t i = 0; i < count; ++i) {
        const QByteArray block = makeMacWriteParagraph(paragraphs[static_cast<qsizetype>(i)]);
        const std::uint32_t at = data + static_cast<std::uint32_t>(blocks.size());
        appendBigEndian(records, 16, 2); // height: a text paragraph
        appendBigEndian(records, 16 * i, 2);
        records += QByteArray(4, '\0'); // page 0, unused
        records += '\0'; // left aligned, not compressed
        appendBigEndian(records, at, 3);
        appendBigEndian(records, static_cast<std::uint32_t>(block.size()), 2);
        appendBigEndian(records, 0x1B00, 2); // 12 points, font 3
        blocks += block;
    }
    auto window = [](std::uint32_t where, std::uint32_t size) {
        QByteArray w(12, '\0');
        appendBigEndian(w, where, 4);
        appendBigEndian(w, size, 2);
        w += QByteArray(6, '\0');
        w += QByteArray(12, '\xFF');
        w += QByteArray(6, '\0');
        appendBigEndian(w, 0, 2);
        appendBigEndian(w, 3, 2);
        return w;
    };
    QByteArray file;
    appendBigEndian(file, 6, 2);
    appendBigEndian(file, count, 2);
    file += QByteArray(12, '\0');
    appendBigEndian(file, 1, 2);
    file += QByteArray(40 - file.size(), '\0');
    return file + makeMacPrintRecord() + window(0, 0) + window(0, 0)
        + window(informations, static_cast<std::uint32_t>(records.size())) + records + blocks;
}

// A MacWrite 1.0 to 2.2 document (version 3): the 20-byte header (version, where the paragraphs
// start, paragraphs in the main text, header and footer, first page number), the print record,
// three 34-byte window records, 8-byte paragraph records (height, top, page), then each paragraph
// as a type (1: text), a size and its text.
inline QByteArray makeMacWrite22(const QList<QByteArray>& paragraphs)
{
    const auto count = static_cast<std::uint32_t>(paragraphs.size());
    QByteArray window(12, '\0');
    window += QByteArray(12, '\xFF'); // no page number, date or time field
    window += QByteArray(5, '\xFF');
    window += QByteArray(5, '\0');
    QByteArray records;
    QByteArray blocks;
    for (std::uint32_t i = 0; i < count; ++i) {
        appendBigEndian(records, 16, 2);
        appendBigEndian(records, 16 * i, 2);
        records += QByteArray(4, '\0');
        const QByteArray block = makeMacWriteParagraph(paragraphs[static_cast<qsizetype>(i)]);
        appendBigEndian(blocks, 1, 2);
        appendBigEndian(blocks, static_cast<std::uint32_t>(block.size()), 2);
        blocks += block;
    }
    QByteArray file;
    appendBigEndian(file, 3, 2);
    appendBigEndian(file, 20 + 120 + 3 * 34 + static_cast<std::uint32_t>(records.size()), 2);
    appendBigEndian(file, count, 2);
    file += QByteArray(12, '\0');
    appendBigEndian(file, 1, 2);
    return file + makeMacPrintRecord() + window + window + window + records + blocks;
}

// A Word 5 for Macintosh document: the signature, where the text starts (256) and ends, the end of
// the file, the lengths of the main text, footnotes and headers, a zone table with every zone
// empty (no styles, no property pages: default formatting), then `text`; 0x0D ends a paragraph.
inline QByteArray makeWordForMacintosh5(const QByteArray& text)
{
    const std::uint32_t start = 0x100;
    const auto size = static_cast<std::uint32_t>(text.size());
    QByteArray file("\xFE\x37\x00\x23", 4);
    file += QByteArray(16, '\0');
    appendBigEndian(file, start, 4);
    appendBigEndian(file, start + size, 4);
    appendBigEndian(file, start + size, 4);
    file += QByteArray(4, '\0');
    appendBigEndian(file, size, 4);
    file += QByteArray(static_cast<int>(start) - file.size(), '\0');
    return file + text;
}

// A ClarisWorks 4 word-processing document: the signature (version 4, "BOBO"); the header's first
// zone (page 792 x 612 points, margins 72), the current ruler, zone id and font, the zone saying
// what the document is (1: word processing, shown as such), an empty document summary and link
// information, the print record and four empty zones; the 372-byte document information (one
// page); then the main text zone: a DSET record (a text zone, main position, id 1, the number of
// characters, one text block, one paragraph run) and its sub-zones, each a size and its records:
// the paragraph run (style 0 from character 0), font runs and tokens (none), the block sizes and
// `text` (0x0D ends a paragraph); last, an empty section list.
inline QByteArray makeClarisWorks4(const QByteArray& text)
{
    const auto size = static_cast<std::uint32_t>(text.size());
    QByteArray file("\x04\0\0\0BOBO", 8);
    for (int v : { 1, 0, 0, 0, 0, 792, 612, 72, 72, 72, 72 })
        appendBigEndian(file, static_cast<std::uint16_t>(v), 2);
    file += QByteArray(8 + 120 + 96 + 4 + 12 - file.size(), '\0');
    QByteArray kind(16, '\0');
    kind += "\x01\x01";
    file += kind + QByteArray(92 - kind.size(), '\0');
    file += QByteArray(6 * 4 + 4, '\0');
    appendBigEndian(file, 0, 2);
    appendBigEndian(file, 120, 2);
    file += makeMacPrintRecord() + QByteArray(4 * 4, '\0');
    QByteArray info(30, '\0');
    appendBigEndian(info, 1, 2);
    appendBigEndian(info, 1, 2);
    file += info + QByteArray(372 - info.size(), '\0');

    QByteArray dset(12, '\0');
    dset += '\x01'; // a text zone
    dset += '\0';
    appendBigEndian(dset, 1, 2); // its id
    appendBigEndian(dset, 0, 4);
    appendBigEndian(dset, size, 4);
    appendBigEndian(dset, 1, 2); // text blocks
    appendBigEndian(dset, 1, 2); // paragraph runs
    appendBigEndian(dset, 0, 2); // font runs
    file += "DSET";
    appendBigEndian(file, static_cast<std::uint32_t>(dset.size()), 4);
    file += dset;
    appendBigEndian(file, 8, 4);
    file += QByteArray(8, '\0');
    file += QByteArray(8, '\0');
    appendBigEndian(file, 10, 4);
    appendBigEndian(file, 0, 4);
    appendBigEndian(file, size, 2);
    file += QByteArray(4, '\0');
    appendBigEndian(file, size, 4);
    return file + text + QByteArray(8, '\0');
}

} // namespace lexomira::test
