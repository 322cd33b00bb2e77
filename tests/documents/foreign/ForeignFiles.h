// Other word processors' files built byte by byte for the reader tests (fuzz/make_foreign_seeds.py
// writes the same files as fuzz seeds).
#pragma once

#include <QByteArray>

#include <cstdint>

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

} // namespace lexomira::test
