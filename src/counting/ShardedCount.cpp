#include "counting/ShardedCount.h"

#include "counting/HugePages.h"
#include "counting/MemoryBudget.h"
#include "counting/RowMerge.h"
#include "counting/Vocabulary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace lexomira {
namespace {

// A row as a pass writes it: with its range when ranges are counted (else 0). Records are written and
// read back as they are in memory.
struct PassRow {
    PhraseRow row;
    std::uint32_t range;
};
static_assert(std::is_trivially_copyable_v<PassRow>);

// What a pass holds per place of its first words while sorting them (the places and their sorted copy),
// and per row (the row with its sort key, twice while its array grows).
constexpr double bytesPerPlace = 8;
constexpr double bytesPerRow = 32;
// Memory beyond the estimates: buffers, the rows of the sorting step, the allocator's slack.
constexpr std::uint64_t margin = std::uint64_t(16) << 20;
// However small the budget, a count takes no more passes than this (each pass reads all words once).
constexpr double mostPasses = 64;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void fail(const QString& what, const QString& path)
{
    throw std::runtime_error(
        QStringLiteral("cannot %1 the temporary file %2: %3")
            .arg(what, QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno)))
            .toStdString());
}

// Writes the rows to a new file at path and returns it open; its name is removed at once, so that the
// file goes when it is closed, even when the process is killed.
File writeRows(const QString& path, const std::vector<PassRow>& rows)
{
    const QByteArray name = QFile::encodeName(path);
    File file(std::fopen(name.constData(), "w+b"));
    if (!file)
        fail(QStringLiteral("create"), path);
    std::remove(name.constData());
    if (!rows.empty() && std::fwrite(rows.data(), sizeof(PassRow), rows.size(), file.get()) != rows.size())
        fail(QStringLiteral("write"), path);
    if (std::fflush(file.get()) != 0)
        fail(QStringLiteral("write"), path);
    return file;
}

// Reads one pass's rows back in order, a block at a time.
class RowReader {
public:
    RowReader(const QString& path, File file, std::size_t rows)
        : m_path(path)
        , m_file(std::move(file))
        , m_left(rows)
    {
        if (std::fseek(m_file.get(), 0, SEEK_SET) != 0)
            fail(QStringLiteral("read"), path);
        m_buffer.reserve(blockRows);
        refill();
    }
    bool atEnd() const { return m_next == m_buffer.size(); }
    const PassRow& current() const { return m_buffer[m_next]; }
    PhraseRow row() const { return current().row; }
    void advance()
    {
        if (++m_next == m_buffer.size())
            refill();
    }

private:
    static constexpr std::size_t blockRows = 4096;
    void refill()
    {
        const std::size_t count = std::min(blockRows, m_left);
        m_buffer.resize(count);
        m_next = 0;
        if (count > 0 && std::fread(m_buffer.data(), sizeof(PassRow), count, m_file.get()) != count)
            fail(QStringLiteral("read"), m_path);
        m_left -= count;
    }

    QString m_path;
    File m_file;
    std::size_t m_left;
    std::vector<PassRow> m_buffer;
    std::size_t m_next = 0;
};

} // namespace

std::vector<PhraseRow> countWithinBudget(std::span<std::uint32_t> tokens, const Vocabulary& vocabulary,
    const std::vector<int>& lengths, std::uint32_t minimumFrequency, CountingMethod method,
    const MemoryBudget& budget, const DocumentSpans* documents, std::vector<std::uint32_t>* ranges,
    const std::function<bool()>& sortingStarts, std::size_t threads, const CountingWatch* watch)
{
    const std::size_t words = vocabulary.size();
    if (budget.bytes == 0 || tokens.empty() || words == 0)
        return countRepeatedPhrases(tokens, vocabulary, lengths, minimumFrequency, method, documents, ranges,
            sortingStarts, {}, threads, nullptr, watch);

    // The places each word starts: only words met often enough start a counted phrase.
    const std::uint32_t minimum = std::max<std::uint32_t>(minimumFrequency, 1);
    std::vector<std::uint32_t> places = countWordPlaces(tokens, words, threads);
    places[0] = 0;
    std::uint64_t allPlaces = 0;
    for (std::uint32_t& p : places) {
        if (p < minimum)
            p = 0;
        allPlaces += p;
    }

    returnFreedMemory(); // what the reading freed, so that it is not counted as held
    std::uint64_t held = residentMemory();
    if (held == 0)
        held = tokens.size_bytes() + words * 48;
    // The counter's own tables of a number per word, and the final rows merge into memory later.
    const std::uint64_t perPass = countingScratchBytes(words, threads) + margin;
    const std::uint64_t room = budget.bytes > held + perPass ? budget.bytes - held - perPass : 0;

    // Rows per place: a guess at first (half a row per length asked for), then the most seen so far.
    const double guessedRate = 0.5 * double(std::max<std::size_t>(lengths.size(), 1));
    double rate = guessedRate;
    const auto cost = [&](std::uint64_t p) { return double(p) * (bytesPerPlace + bytesPerRow * rate); };
    if (cost(allPlaces) <= double(room))
        return countRepeatedPhrases(tokens, vocabulary, lengths, minimumFrequency, method, documents, ranges,
            sortingStarts, {}, threads, nullptr, watch);
    if (room == 0 && budget.tooSmall)
        budget.tooSmall(held + perPass);
    const auto passRoom = [&] { return std::max(double(room), cost(allPlaces) / mostPasses); };

    // QDir::tempPath() is empty when TMPDIR names no folder.
    const QString temporary = QDir::tempPath();
    if (temporary.isEmpty())
        throw std::runtime_error("cannot count in passes: the temporary folder (TMPDIR) does not exist");
    // Named with the process number, so that the next run can remove what a killed one left.
    const QTemporaryDir folder(
        QStringLiteral("%1/lexomira-count-%2-XXXXXX").arg(temporary).arg(QCoreApplication::applicationPid()));
    if (!folder.isValid())
        throw std::runtime_error(QStringLiteral("cannot make a temporary folder for counting in passes: %1")
                                     .arg(folder.errorString())
                                     .toStdString());

    const auto wordText = [&](std::uint32_t w) {
        const std::u16string_view text = vocabulary.word(w);
        return QString::fromUtf16(text.data(), qsizetype(text.size()));
    };
    std::vector<std::size_t> rowsOfPass;
    std::vector<File> files;
    std::uint64_t placesDone = 0;
    for (std::uint32_t next = 1; next <= words;) {
        // The next range of first words: as many as the allowance holds at the present rate, at least one.
        std::uint32_t last = next;
        std::uint64_t passPlaces = places[next];
        const double allowance = passRoom();
        while (last < words && cost(passPlaces + places[last + 1]) <= allowance)
            passPlaces += places[++last];
        if (budget.pass) {
            const double left = cost(allPlaces - placesDone - passPlaces) / allowance;
            budget.pass({ rowsOfPass.size() + 1, rowsOfPass.size() + 1 + std::size_t(std::ceil(left)),
                wordText(next), wordText(last) });
        }
        bool stopped = false;
        std::vector<std::uint32_t> passRanges;
        std::vector<PhraseRow> rows = countRepeatedPhrases(
            tokens, vocabulary, lengths, minimumFrequency, method, documents, ranges ? &passRanges : nullptr,
            [&] { return stopped = sortingStarts && sortingStarts(); }, FirstWords { next, last }, threads,
            &places, watch);
        if (stopped || (watch && watch->stopped && watch->stopped()))
            return {};
        std::vector<PassRow> records;
        reserveLarge(records, rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            records.push_back({ rows[i], ranges ? passRanges[i] : 0 });
        const std::size_t passRows = rows.size();
        releaseStorage(rows);
        releaseStorage(passRanges);
        files.push_back(writeRows(folder.filePath(QString::number(rowsOfPass.size())), records));
        rowsOfPass.push_back(passRows);
        releaseStorage(records);
        if (passPlaces > 0) {
            const double seen = double(passRows) / double(passPlaces);
            rate = std::max({ rowsOfPass.size() == 1 ? 0.0 : rate, seen * 1.25, 0.01 });
        }
        placesDone += passPlaces;
        next = last + 1;
    }
    releaseStorage(places);

    if (budget.pass)
        budget.pass({ 0, rowsOfPass.size(), {}, {} });
    std::size_t total = 0;
    std::vector<RowReader> readers;
    readers.reserve(rowsOfPass.size());
    for (std::size_t i = 0; i < rowsOfPass.size(); ++i) {
        total += rowsOfPass[i];
        readers.emplace_back(folder.filePath(QString::number(i)), std::move(files[i]), rowsOfPass[i]);
    }
    std::vector<PhraseRow> merged;
    reserveLarge(merged, total);
    if (ranges) {
        ranges->clear();
        reserveLarge(*ranges, total);
    }
    mergeRowsOfRanges(readers, tokens, vocabulary, [&](const RowReader& reader) {
        merged.push_back(reader.current().row);
        if (ranges)
            ranges->push_back(reader.current().range);
    });
    return merged;
}

} // namespace lexomira
