// Splits an RTF file into its tokens, reading the file in blocks: group braces, control words with
// their optional numeric parameter, control symbols, \'hh bytes and runs of plain text. The bytes
// of \binN are passed over here, so no binary data ever reaches the reader as text.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace lexomira::documents {

class ByteSource;

class RtfTokenizer {
public:
    // Longer control words are read in full but kept only as far as this, so they match no known word.
    static constexpr std::size_t kMaxWordLength = 32;

    enum class Kind {
        GroupStart,
        GroupEnd,
        ControlWord, // word, hasParameter, parameter
        ControlSymbol, // symbol: the character after the backslash (a line end reads as '\n')
        HexByte, // byte: the value of \'hh
        Text, // text, length: plain bytes, never a line end (those are not text in RTF)
        Binary, // the data of \binN, already passed over
        End, // the end of the file
        Error, // error() says what; nothing follows
    };

    struct Token {
        Kind kind = Kind::End;
        std::string_view word;
        bool hasParameter = false;
        std::int32_t parameter = 0; // saturated to the 32-bit range
        char symbol = 0;
        unsigned char byte = 0;
        const char* text = nullptr; // valid until the next call of next()
        std::size_t length = 0;
    };

    explicit RtfTokenizer(const ByteSource& source);

    Token next();
    // Where the last token returned begins.
    std::uint64_t tokenOffset() const { return m_tokenOffset; }
    QString error() const { return m_error; }
    // Whether the file could not be read (rather than being malformed).
    bool readFailed() const { return m_readFailed; }

private:
    static constexpr std::size_t kBlockSize = 64 * 1024;

    bool fill();
    int peek();
    int peekSecond();
    std::uint64_t offset() const { return m_blockOffset + m_position; }
    Token controlWord();
    Token hexByte();
    Token binary(std::int32_t length);
    Token fail(const QString& error);

    const ByteSource& m_source;
    std::vector<char> m_block;
    std::size_t m_position = 0;
    std::size_t m_end = 0;
    std::uint64_t m_blockOffset = 0; // file offset of m_block[0]
    std::uint64_t m_tokenOffset = 0;
    char m_word[kMaxWordLength];
    QString m_error;
    bool m_readFailed = false;
    bool m_failed = false;
};

} // namespace lexomira::documents
