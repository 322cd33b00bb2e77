// WordPerfect files built byte by byte for the reader tests and the fuzz seeds.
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

} // namespace lexomira::test
