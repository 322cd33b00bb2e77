// Windows code pages, the one module every reader decodes 8-bit and double-byte text with: the code
// page a font character set stands for, Windows-1252 byte by byte, and other code pages through the
// C library's iconv. Bytes a single-byte Windows code page leaves unassigned in 0x80-0x9F read as
// Windows reads them: as the C1 control of the same number (0x81 is U+0081).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace lexomira::documents {

// The symbol code page: each byte b is the private-use character U+F000 + b, as Word stores
// characters of symbol fonts.
constexpr int kSymbolCodePage = 42;
constexpr int kDefaultCodePage = 1252;

// Windows-1252, the code page of Western Word installations and the fallback for text and web
// pages that are not UTF-8.
inline char16_t fromWindows1252(unsigned char byte)
{
    static constexpr char16_t kHigh[32] = {
        0x20AC,
        0x0081,
        0x201A,
        0x0192,
        0x201E,
        0x2026,
        0x2020,
        0x2021,
        0x02C6,
        0x2030,
        0x0160,
        0x2039,
        0x0152,
        0x008D,
        0x017D,
        0x008F,
        0x0090,
        0x2018,
        0x2019,
        0x201C,
        0x201D,
        0x2022,
        0x2013,
        0x2014,
        0x02DC,
        0x2122,
        0x0161,
        0x203A,
        0x0153,
        0x009D,
        0x017E,
        0x0178,
    };
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : static_cast<char16_t>(byte);
}

using CodePageTable = std::array<char16_t, 256>;

// The character of each byte of a single-byte code page (U+FFFD for bytes that are none); Windows-1252
// for a code page that is unknown or not single-byte. Safe to call from several threads at once.
CodePageTable singleByteCodePageTable(int codePage);

// The code page of a font character set (RTF \fcharset, the LOGFONT lfCharSet values); 0 for the
// ANSI and default sets, which mean the document's own code page.
int codePageOfCharset(int charset);

// Decodes byte runs of any number of code pages. Holds one converter per code page met; not
// shared between threads.
class CodePageDecoder {
public:
    CodePageDecoder() = default;
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    // Whether `codePage` can be decoded here.
    bool knows(int codePage);
    // For a code page of one byte per character, the character of each byte (as singleByteCodePageTable
    // gives it); null for double-byte code pages. Valid as long as the decoder.
    const char16_t* singleByteTable(int codePage);
    // Appends the text of `length` bytes in `codePage` (an unknown one reads as Windows-1252).
    // A byte that is no character of the code page, or a lead byte without its trail byte,
    // becomes U+FFFD.
    void decode(int codePage, const char* data, std::size_t length, std::u16string& out);

private:
    struct Converter {
        int codePage = 0;
        void* handle = nullptr; // iconv_t, or null when the C library does not know the code page
        bool singleByte = false;
        char16_t table[256] = {};
    };
    Converter* converter(int codePage);

    std::vector<std::unique_ptr<Converter>> m_converters;
};

} // namespace lexomira::documents
