#include "results/Renderings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

namespace lexomira {
namespace {

// Collects output and hands it to the sink in large pieces.
class ChunkWriter {
public:
    explicit ChunkWriter(const Utf8Sink& sink)
        : m_sink(sink)
    {
        m_buffer.reserve(chunkSize + 4096);
    }
    ~ChunkWriter() { flush(); }

    std::string& buffer() { return m_buffer; }
    void lineDone()
    {
        if (m_buffer.size() >= chunkSize)
            flush();
    }
    void flush()
    {
        if (!m_buffer.empty())
            m_sink(m_buffer);
        m_buffer.clear();
    }

private:
    static constexpr std::size_t chunkSize = 1 << 16;
    const Utf8Sink& m_sink;
    std::string m_buffer;
};

void appendNumber(std::string& out, std::uint64_t value)
{
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end);
}

std::size_t decimalLength(std::uint64_t value)
{
    std::size_t length = 1;
    while (value >= 10) {
        value /= 10;
        ++length;
    }
    return length;
}

void appendJsonString(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 15]);
            } else {
                out.push_back(ch);
            }
        }
    }
    out.push_back('"');
}

}  // namespace

void writeTsv(const PhraseTable& table, const Utf8Sink& sink)
{
    ChunkWriter writer(sink);
    std::string& out = writer.buffer();
    out += "phrase\twords\tfrequency\n";
    for (std::size_t i = 0; i < table.size(); ++i) {
        table.appendPhraseUtf8(i, out);
        out.push_back('\t');
        appendNumber(out, table.row(i).words);
        out.push_back('\t');
        appendNumber(out, table.row(i).frequency);
        out.push_back('\n');
        writer.lineDone();
    }
}

void writeCsv(const PhraseTable& table, const Utf8Sink& sink)
{
    ChunkWriter writer(sink);
    std::string& out = writer.buffer();
    std::string phrase;
    out += "phrase,words,frequency\r\n";
    for (std::size_t i = 0; i < table.size(); ++i) {
        phrase.clear();
        table.appendPhraseUtf8(i, phrase);
        if (phrase.find_first_of(",\"\r\n") == std::string::npos) {
            out += phrase;
        } else {
            out.push_back('"');
            for (const char c : phrase) {
                if (c == '"')
                    out.push_back('"');
                out.push_back(c);
            }
            out.push_back('"');
        }
        out.push_back(',');
        appendNumber(out, table.row(i).words);
        out.push_back(',');
        appendNumber(out, table.row(i).frequency);
        out += "\r\n";
        writer.lineDone();
    }
}

void writeJson(const PhraseTable& table, std::size_t documents, const Utf8Sink& sink)
{
    ChunkWriter writer(sink);
    std::string& out = writer.buffer();
    std::string phrase;
    out += "{\"documents\": ";
    appendNumber(out, documents);
    out += ", \"rows\": [";
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i > 0)
            out += ", ";
        phrase.clear();
        table.appendPhraseUtf8(i, phrase);
        out += "{\"phrase\": ";
        appendJsonString(out, phrase);
        out += ", \"words\": ";
        appendNumber(out, table.row(i).words);
        out += ", \"frequency\": ";
        appendNumber(out, table.row(i).frequency);
        out += "}";
        writer.lineDone();
    }
    out += "]}\n";
}

void writePhraseLines(const PhraseTable& table, const Utf8Sink& sink)
{
    ChunkWriter writer(sink);
    std::string& out = writer.buffer();
    for (std::size_t i = 0; i < table.size(); ++i) {
        out.push_back(' ');
        table.appendPhraseUtf8(i, out);
        out += "\r\n";
        writer.lineDone();
    }
}

bool writeCheckedRows(const PhraseTable& table, const std::vector<bool>& checked, const Utf8Sink& sink)
{
    if (table.isEmpty())
        return false;
    // Column widths over every row, checked or not; the phrase cell has its leading space.
    std::array<std::size_t, 3> width{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        width[0] = std::max(width[0], table.phraseLength(i) + 1);
        width[1] = std::max(width[1], decimalLength(table.row(i).words));
        width[2] = std::max(width[2], decimalLength(table.row(i).frequency));
    }
    ChunkWriter writer(sink);
    std::string& out = writer.buffer();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (!checked.empty() && !checked[i])
            continue;
        const std::size_t lineStart = out.size();
        out.push_back(' ');
        table.appendPhraseUtf8(i, out);
        out.append(width[0] - (table.phraseLength(i) + 1), ' ');
        out.push_back('\t');
        appendNumber(out, table.row(i).words);
        out.append(width[1] - decimalLength(table.row(i).words), ' ');
        out.push_back('\t');
        appendNumber(out, table.row(i).frequency);
        // The padding of the last cell is trimmed with any other spaces that end the line.
        while (out.size() > lineStart && out.back() == ' ')
            out.pop_back();
        out += "\r\n";
        writer.lineDone();
    }
    return true;
}

std::optional<QString> RenderCheckedRows(const PhraseTable& table, const std::vector<bool>& checked)
{
    std::string text;
    if (!writeCheckedRows(table, checked, [&text](std::string_view piece) { text.append(piece); }))
        return std::nullopt;
    return QString::fromStdString(text);
}

}  // namespace lexomira
