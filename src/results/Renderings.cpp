/*
 * Writes a phrase table as TSV, CSV, JSON, plain phrase lines, or aligned columns of checked rows,
 * either as UTF-8 through a sink or into one UTF-16 string sized beforehand. Streamed formats
 * append to a ChunkWriter's buffer and call lineDone after each row, which hands the buffer on
 * once it reaches 64 KiB; the destructor hands on the rest. The aligned output first measures
 * every row in AlignedColumns, then one template walks the checked rows for either line writer.
 */
#include "results/Renderings.h"

#include "counting/HugePages.h"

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
        // The extra 4096 bytes leave room for the row that carries the buffer past the chunk size,
        // so such a row usually fits without the buffer growing.
        m_buffer.reserve(chunkSize + 4096);
    }
    // The destructor sends what came after the last full chunk, including the closing text
    // writeJson appends after its loop.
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
    // 24 characters hold any 64-bit value, which has at most 20 digits.
    std::array<char, 24> digits {};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end);
}

// Counts digits as to_chars writes them: 0 and 9 give 1, 10 gives 2.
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
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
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

} // namespace

void writeTsv(const PhraseTable& table, const Utf8Sink& sink)
{
    writeTsv(table, sink, false);
}

void writeCsv(const PhraseTable& table, const Utf8Sink& sink)
{
    writeCsv(table, sink, false);
}

void writeJson(const PhraseTable& table, std::size_t documents, const Utf8Sink& sink)
{
    writeJson(table, documents, sink, false);
}

void writeTsv(const PhraseTable& table, const Utf8Sink& sink, bool withRange)
{
    ChunkWriter writer(sink);
    std::string& out = writer.buffer();
    out += withRange ? "phrase\twords\tfrequency\trange\n" : "phrase\twords\tfrequency\n";
    for (std::size_t i = 0; i < table.size(); ++i) {
        table.prefetchUtf8Ahead(i);
        table.appendPhraseUtf8(i, out);
        out.push_back('\t');
        appendNumber(out, table.row(i).words);
        out.push_back('\t');
        appendNumber(out, table.row(i).frequency);
        if (withRange) {
            out.push_back('\t');
            appendNumber(out, table.range(i));
        }
        out.push_back('\n');
        writer.lineDone();
    }
}

void writeCsv(const PhraseTable& table, const Utf8Sink& sink, bool withRange)
{
    ChunkWriter writer(sink);
    std::string& out = writer.buffer();
    std::string phrase;
    out += withRange ? "phrase,words,frequency,range\r\n" : "phrase,words,frequency\r\n";
    for (std::size_t i = 0; i < table.size(); ++i) {
        table.prefetchUtf8Ahead(i);
        phrase.clear();
        table.appendPhraseUtf8(i, phrase);
        // A phrase is quoted only when it holds a comma, a quote, CR or LF; inside quotes each
        // quote is doubled, so a"b becomes "a""b".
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
        if (withRange) {
            out.push_back(',');
            appendNumber(out, table.range(i));
        }
        out += "\r\n";
        writer.lineDone();
    }
}

void writeJson(const PhraseTable& table, std::size_t documents, const Utf8Sink& sink, bool withRange)
{
    ChunkWriter writer(sink);
    std::string& out = writer.buffer();
    std::string phrase;
    out += "{\"documents\": ";
    appendNumber(out, documents);
    out += ", \"rows\": [";
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Rows are joined by ", ", and the array and object are closed after the loop.
        if (i > 0)
            out += ", ";
        table.prefetchUtf8Ahead(i);
        phrase.clear();
        table.appendPhraseUtf8(i, phrase);
        out += "{\"phrase\": ";
        appendJsonString(out, phrase);
        out += ", \"words\": ";
        appendNumber(out, table.row(i).words);
        out += ", \"frequency\": ";
        appendNumber(out, table.row(i).frequency);
        if (withRange) {
            out += ", \"range\": ";
            appendNumber(out, table.range(i));
        }
        out += "}";
        writer.lineDone();
    }
    out += "]}\n";
}

void writePhraseLines(const PhraseTable& table, const Utf8Sink& sink, RowsProgress* progress)
{
    ChunkWriter writer(sink);
    std::string& out = writer.buffer();
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Progress is stored once every 65,536 rows with relaxed order, so a reader sees a row
        // count that may lag.
        if (progress && (i & 0xFFFF) == 0)
            progress->store(i, std::memory_order_relaxed);
        table.prefetchUtf8Ahead(i);
        out.push_back(' ');
        table.appendPhraseUtf8(i, out);
        out += "\r\n";
        writer.lineDone();
    }
}

namespace {

// The aligned text's column widths, over every row, checked or not; the phrase cell has its leading
// space. Lengths are in UTF-16 code units, as the list counts them.
struct AlignedColumns {
    // width[0] is the phrase column with its leading space, width[1] the word count, width[2] the
    // frequency.
    std::array<std::size_t, 3> width {};
    std::vector<std::uint32_t> phraseLength; // per row, without the leading space

    explicit AlignedColumns(const PhraseTable& table)
        : phraseLength(table.size())
    {
        for (std::size_t i = 0; i < table.size(); ++i) {
            table.prefetchWordNumbers(i + 16);
            phraseLength[i] = std::uint32_t(table.phraseLength(i));
            // Example: phrases of 3 and 10 code units give width[0] 11; word counts 7 and 12 give
            // width[1] 2.
            width[0] = std::max(width[0], std::size_t(phraseLength[i]) + 1);
            width[1] = std::max(width[1], decimalLength(table.row(i).words));
            width[2] = std::max(width[2], decimalLength(table.row(i).frequency));
        }
    }
};

// Writes the aligned lines of the checked rows through `line`, which gets the text of each part in
// turn: each cell padded to its column's width, cells joined by tabs, CRLF. The spaces that would end
// a line (the padding of the last cell, which holds a number) are never written.
template <class Line>
void writeAlignedLines(const PhraseTable& table, const std::vector<bool>& checked,
    const AlignedColumns& columns, Line& line, RowsProgress* progress = nullptr)
{
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (progress && (i & 0xFFFF) == 0)
            progress->store(i, std::memory_order_relaxed);
        // An empty checked vector means every row.
        if (!checked.empty() && !checked[i])
            continue;
        table.prefetchWordNumbers(i + 16);
        line.phrase(i);
        // The padding is the column width less the cell's own length: a 3-unit phrase in width 11
        // gets 7 spaces, since its leading space counts too.
        line.spaces(columns.width[0] - (columns.phraseLength[i] + 1));
        line.tab();
        line.number(table.row(i).words);
        line.spaces(columns.width[1] - decimalLength(table.row(i).words));
        line.tab();
        // The frequency is the last cell and gets no padding, so width[2] is not used here.
        line.number(table.row(i).frequency);
        line.end();
    }
}

class Utf8Lines {
public:
    Utf8Lines(const PhraseTable& table, const Utf8Sink& sink)
        : m_table(table)
        , m_writer(sink)
    {
    }
    void phrase(std::size_t i)
    {
        m_writer.buffer().push_back(' ');
        m_table.appendPhraseUtf8(i, m_writer.buffer());
    }
    void spaces(std::size_t n) { m_writer.buffer().append(n, ' '); }
    void tab() { m_writer.buffer().push_back('\t'); }
    void number(std::uint64_t value) { appendNumber(m_writer.buffer(), value); }
    void end()
    {
        m_writer.buffer() += "\r\n";
        m_writer.lineDone();
    }

private:
    const PhraseTable& m_table;
    ChunkWriter m_writer;
};

// Writes into a text sized beforehand.
class Utf16Lines {
public:
    Utf16Lines(const PhraseTable& table, char16_t* out)
        : m_table(table)
        , m_out(out)
    {
    }
    void phrase(std::size_t i)
    {
        *m_out++ = u' ';
        m_out = m_table.copyPhrase(i, m_out);
    }
    void spaces(std::size_t n) { m_out = std::fill_n(m_out, n, u' '); }
    void tab() { *m_out++ = u'\t'; }
    // Digits are ASCII, so each char becomes one UTF-16 unit when copied.
    void number(std::uint64_t value)
    {
        std::array<char, 24> digits {};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
        m_out = std::copy(digits.data(), end, m_out);
    }
    void end()
    {
        *m_out++ = u'\r';
        *m_out++ = u'\n';
    }
    const char16_t* position() const { return m_out; }

private:
    const PhraseTable& m_table;
    char16_t* m_out;
};

} // namespace

bool writeCheckedRows(const PhraseTable& table, const std::vector<bool>& checked, const Utf8Sink& sink)
{
    // An empty table writes nothing, not even a line end, and reports false.
    if (table.isEmpty())
        return false;
    const AlignedColumns columns(table);
    Utf8Lines lines(table, sink);
    writeAlignedLines(table, checked, columns, lines);
    return true;
}

std::optional<QString> renderCheckedRows(
    const PhraseTable& table, const std::vector<bool>& checked, RowsProgress* progress)
{
    // An empty table gives no text at all rather than an empty string.
    if (table.isEmpty())
        return std::nullopt;
    const AlignedColumns columns(table);
    // Every line but its last cell is as wide as the columns: the phrase, the word count, two tabs, CRLF.
    std::size_t length = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Example: widths 11 and 2 with frequency 345 give 11 + 2 + 4 + 3 = 20 units: the padded
        // phrase, the padded word count, two tabs, CR, LF and three digits.
        if (checked.empty() || checked[i])
            length += columns.width[0] + columns.width[1] + 4 + decimalLength(table.row(i).frequency);
    }
    // The string is left uninitialized because each unit is written exactly once; the assert
    // checks that the measured length and the written text agree.
    QString text(qsizetype(length), Qt::Uninitialized);
    adviseHugePages(text.data(), std::size_t(text.size()) * sizeof(char16_t));
    Utf16Lines lines(table, reinterpret_cast<char16_t*>(text.data()));
    writeAlignedLines(table, checked, columns, lines, progress);
    Q_ASSERT(lines.position() == reinterpret_cast<const char16_t*>(text.constData()) + text.size());
    return text;
}

} // namespace lexomira
