// Windows code pages: the one a font character set stands for, and the decoding of 8-bit and
// double-byte text in them to UTF-16 (through the C library's iconv).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace lexomira::documents {

// The symbol code page: each byte b is the private-use character U+F000 + b, as Word stores
// characters of symbol fonts.
constexpr int kSymbolCodePage = 42;
constexpr int kDefaultCodePage = 1252;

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
    // For a code page of one byte per character, the character of each byte (U+FFFD for bytes
    // that are none); null for double-byte code pages. Valid as long as the decoder.
    const char16_t* singleByteTable(int codePage);
    // Appends the text of `length` bytes in `codePage` (an unknown one reads as Windows-1252).
    // A byte that is no character of the code page, or a lead byte without its trail byte,
    // becomes U+FFFD.
    void decode(int codePage, const char* data, std::size_t length, std::u16string& out);

private:
    struct Converter {
        int codePage = 0;
        void* handle = nullptr;  // iconv_t, or null when the C library does not know the code page
        bool singleByte = false;
        char16_t table[256] = {};
    };
    Converter* converter(int codePage);

    std::vector<std::unique_ptr<Converter>> m_converters;
};

}  // namespace lexomira::documents
