// anchor_count: the classic suffix-array phrase counter, kept as a yardstick for lexomira-count's speed.
// Words are read through the same readers and split by the same rules (TextSplitter.h), then numbered
// through a plain hash map; every place that starts a phrase of the shortest length is sorted by the
// word numbers that follow it within its paragraph (std::sort, a plain lexicographic comparison over
// up to the longest length); neighbouring places' common prefixes give each phrase's frequency. Rows
// are written as `lexomira-count --format tsv` writes them, so that the two outputs compare with cmp.
// One thread throughout.

#include "counting/TextSplitter.h"
#include "documents/DefaultDocumentReader.h"
#include "filelist/FolderScan.h"
#include "selection/PhraseLengths.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using lexomira::forEachWord;

// Text -> number, open addressing with linear probing; keys are kept in one pool.
class WordIds {
public:
    // The number of key; a new key gets make()'s.
    template <typename Make> std::uint32_t findOrAdd(std::u16string_view key, Make&& make)
    {
        // Keeps the table at most half full, so the probe below always reaches a free slot. The
        // first call finds no slots at all, since (0 + 1) * 2 > 0, and grows the table to 1024.
        if ((m_entries.size() + 1) * 2 > m_slots.size())
            grow();
        // The full hash is kept in the slot, so grow() can place keys again without hashing their
        // text, and a lookup compares text only when the hashes match.
        const std::uint64_t hash = std::hash<std::u16string_view> {}(key);
        // The slot count is always a power of two, so masking with size - 1 wraps the linear probe
        // round the end of the table.
        for (std::size_t i = hash & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            Slot& slot = m_slots[i];
            // A free slot ends the probe, so the key is not yet present. make() runs only here,
            // once per new key, and its result is stored as the key's value.
            if (slot.entry == 0) {
                const std::uint32_t value = make();
                // The key is stored as an offset and length into the pool rather than as a
                // pointer, so entries stay valid when appending to m_pool moves its buffer.
                m_entries.push_back({ m_pool.size(), std::uint32_t(key.size()), value });
                m_pool.append(key);
                // The slot stores entry index + 1, because 0 marks a free slot.
                slot = { hash, std::uint32_t(m_entries.size()) };
                return value;
            }
            if (slot.hash == hash) {
                const Entry& entry = m_entries[slot.entry - 1];
                if (std::u16string_view(m_pool).substr(entry.offset, entry.length) == key)
                    return entry.value;
            }
        }
    }
    // Counts the distinct keys added.
    std::size_t size() const { return m_entries.size(); }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t entry = 0; // index + 1 into m_entries, 0 when free
    };
    struct Entry {
        std::size_t offset;
        std::uint32_t length;
        std::uint32_t value;
    };
    void grow()
    {
        // Doubles the table, with 1024 slots at the least, so its size stays a power of two.
        std::vector<Slot> slots(std::max<std::size_t>(1024, m_slots.size() * 2));
        for (const Slot& slot : m_slots) {
            if (slot.entry == 0)
                continue;
            // Puts each occupied slot back by its stored hash, probing linearly like findOrAdd.
            std::size_t i = slot.hash & (slots.size() - 1);
            while (slots[i].entry != 0)
                i = (i + 1) & (slots.size() - 1);
            slots[i] = slot;
        }
        m_slots = std::move(slots);
    }

    std::vector<Slot> m_slots;
    std::vector<Entry> m_entries;
    // The text of every key, one after another with no separators; each Entry marks out its own
    // part.
    std::u16string m_pool;
};

// The words of all documents as numbers from 1, each paragraph followed by 0.
class Corpus {
public:
    void add(QStringView text)
    {
        // The first callback gets each word; the second pushes the 0 that ends a paragraph.
        forEachWord(
            text,
            [&](QStringView word) {
                // Views the word's UTF-16 code units in place, so no copy is made for the lookup
                // by spelling.
                const std::u16string_view spelling(
                    reinterpret_cast<const char16_t*>(word.utf16()), std::size_t(word.size()));
                // Looks up the exact spelling first, so each spelling is lower-cased only the
                // first time it is met. "The" and "THE" are two spellings, yet both get the number
                // of "the".
                m_tokens.push_back(m_spellings.findOrAdd(spelling, [&] { return idOfLowerCase(word); }));
            },
            [&] { m_tokens.push_back(0); });
    }

    const std::vector<std::uint32_t>& tokens() const { return m_tokens; }
    // Numbers start at 1 because 0 marks a paragraph end, so a 0 must never be passed here.
    const std::u16string& word(std::uint32_t id) const { return m_words[id - 1]; }
    const std::string& utf8(std::uint32_t id) const { return m_utf8[id - 1]; }
    std::size_t spellings() const { return m_spellings.size(); }
    std::size_t words() const { return m_words.size(); }

private:
    std::uint32_t idOfLowerCase(QStringView spelling)
    {
        const QString lower = spelling.toString().toLower();
        const std::u16string key(reinterpret_cast<const char16_t*>(lower.utf16()), std::size_t(lower.size()));
        // A new lower-case word gets the new size of m_words as its number, so the first word is
        // 1, the second 2, and so on.
        return m_ids.findOrAdd(key, [&] {
            m_words.push_back(key);
            m_utf8.push_back(lower.toStdString());
            return std::uint32_t(m_words.size());
        });
    }

    WordIds m_spellings; // as written -> number of the lower-case word
    WordIds m_ids; // lower-case word -> number
    std::vector<std::u16string> m_words;
    std::vector<std::string> m_utf8;
    std::vector<std::uint32_t> m_tokens;
};

struct Row {
    std::uint32_t position;
    std::uint32_t words;
    std::uint32_t frequency;
};

// Counts the phrases of `lengths` (ascending) met at least twice.
std::vector<Row> countPhrases(const std::vector<std::uint32_t>& tokens, const std::vector<int>& lengths)
{
    // Expects lengths to be non-empty and ascending; main sorts them and rejects an empty list.
    const auto shortest = std::uint32_t(lengths.front());
    const auto longest = std::uint32_t(lengths.back());
    // Words left in the paragraph from each place, at most `longest`.
    std::vector<std::uint32_t> left(tokens.size());
    std::uint32_t run = 0;
    // Walks backwards, so each count builds on the one after it. A 0 resets the count. With tokens
    // [5 7 9 0] and longest 2, left becomes [2 2 1 0].
    for (std::size_t i = tokens.size(); i-- > 0;) {
        run = tokens[i] == 0 ? 0 : std::min(run + 1, longest);
        left[i] = run;
    }
    std::vector<std::uint32_t> places;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // Keeps only the places where a phrase of the shortest length fits before the paragraph
        // ends.
        if (left[i] >= shortest)
            places.push_back(std::uint32_t(i));
    }
    const std::uint32_t* t = tokens.data();
    // Orders places by up to `longest` word numbers. Two places whose words stop at the same 0
    // compare equal, and so do places whose first `longest` words match. After sorting, each
    // phrase's places are next to each other.
    std::sort(places.begin(), places.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (std::uint32_t k = 0; k < longest; ++k) {
            if (t[a + k] != t[b + k])
                return t[a + k] < t[b + k];
            if (t[a + k] == 0)
                return false;
        }
        return false;
    });

    std::vector<Row> rows;
    // Counts, for each length, how many places so far share the current phrase of that length.
    std::vector<std::uint32_t> runs(lengths.size(), 0); // places in the current group of each length
    // Given the words place i shares with place i - 1, this extends each group whose length fits
    // within them. Otherwise the group ends at i - 1 and is written out if it met the phrase at
    // least twice. A new group then starts at place i, if a phrase of that length fits there.
    const auto closeGroups = [&](std::size_t i, std::uint32_t common) {
        for (std::size_t l = 0; l < lengths.size(); ++l) {
            const auto length = std::uint32_t(lengths[l]);
            if (common >= length) {
                ++runs[l];
                continue;
            }
            if (runs[l] >= 2)
                rows.push_back({ places[i - 1], length, runs[l] });
            runs[l] = i < places.size() && left[places[i]] >= length ? 1 : 0;
        }
    };
    // The extra pass at i == places.size() has common 0, which closes every open group. At i == 0
    // every count is still 0, so no row is written. Example with lengths {2,3} and sorted places
    // [1 2 3], [1 2 3], [1 2 4]: the third place shares 2 words, so length 3 ends with frequency
    // 2, and the final pass ends length 2 with frequency 3.
    for (std::size_t i = 0; i <= places.size(); ++i) {
        std::uint32_t common = 0;
        if (i > 0 && i < places.size()) {
            const std::uint32_t a = places[i - 1], b = places[i];
            // Stops at a paragraph end, so a phrase never runs across paragraphs.
            while (common < longest && t[a + common] == t[b + common] && t[a + common] != 0)
                ++common;
        }
        closeGroups(i, common);
    }
    return rows;
}

// Phrase order: the phrases joined with single spaces, compared by UTF-16 code units.
bool phraseLess(const Corpus& corpus, const Row& a, const Row& b)
{
    const std::uint32_t* t = corpus.tokens().data();
    // Rows whose word numbers agree over the shorter phrase are in prefix order: "the cat" comes
    // before "the cat sat", as its joined text is a prefix of the longer one.
    const std::uint32_t both = std::min(a.words, b.words);
    std::uint32_t k = 0;
    while (k < both && t[a.position + k] == t[b.position + k])
        ++k;
    if (k == both)
        return a.words < b.words;
    // The joined texts from word k on; -1 past the end.
    struct Cursor {
        const std::uint32_t* words;
        std::uint32_t count, index, offset;
        // Returns the next code unit of the joined text, with a space between words.
        int next(const Corpus& corpus)
        {
            const std::u16string& w = corpus.word(words[index]);
            if (offset < w.size())
                return w[offset++];
            if (index + 1 == count)
                return -1;
            ++index;
            offset = 0;
            return u' ';
        }
    };
    // Example: words "ab" and "a" followed by "b" give 'b' against ' '. The space is the lower
    // code unit, so the second row comes first.
    Cursor x { t + a.position, a.words, k, 0 }, y { t + b.position, b.words, k, 0 };
    for (;;) {
        const int cx = x.next(corpus), cy = y.next(corpus);
        if (cx != cy)
            return cx < cy;
        // Both texts ended together, so they are equal and a is not less.
        if (cx < 0)
            return false;
    }
}

void writeTsv(const Corpus& corpus, const std::vector<Row>& rows)
{
    std::string out = "phrase\twords\tfrequency\n";
    const std::uint32_t* t = corpus.tokens().data();
    // 16 characters hold any 32-bit number, which has at most 10 digits.
    std::array<char, 16> digits {};
    for (const Row& row : rows) {
        for (std::uint32_t k = 0; k < row.words; ++k) {
            if (k > 0)
                out.push_back(' ');
            out += corpus.utf8(t[row.position + k]);
        }
        out.push_back('\t');
        out.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), row.words).ptr);
        out.push_back('\t');
        out.append(
            digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), row.frequency).ptr);
        out.push_back('\n');
        // Writes out the text every 64 KiB, so the buffer does not grow with the number of rows.
        if (out.size() >= (1 << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    // Writes whatever remains after the last flush, which may be nothing.
    std::fwrite(out.data(), 1, out.size(), stdout);
}

// CPU time of the process since it started, so the reading time also includes startup.
double cpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

int usage()
{
    std::fputs("usage: anchor_count [--lengths TEXT] [--jobs 1] [--quiet] PATH...\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QString lengthText = QStringLiteral("2");
    bool quiet = false;
    std::vector<QString> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A value option given last, with no value after it, goes on to the dash test and gives
        // the usage message.
        if (arg == "--lengths" && i + 1 < argc) {
            lengthText = QString::fromUtf8(argv[++i]);
        } else if (arg == "--jobs" && i + 1 < argc) {
            // --jobs accepts only 1; any other value exits with status 2.
            if (std::strcmp(argv[++i], "1") != 0) {
                std::fputs("anchor_count: one thread only (--jobs 1)\n", stderr);
                return 2;
            }
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage();
        } else {
            paths.push_back(QString::fromLocal8Bit(argv[i]));
        }
    }
    std::vector<int> lengths = lexomira::chosenPhraseLengths({}, lengthText);
    // Sorted because countPhrases expects the lengths in ascending order.
    std::sort(lengths.begin(), lengths.end());
    if (lengths.empty() || paths.empty())
        return usage();

    std::vector<QString> documents;
    for (const QString& path : paths) {
        // Anything that is not a folder is read as a document as it stands. A folder is replaced
        // by the documents that listWordDocuments finds in it.
        if (!QFileInfo(path).isDir()) {
            documents.push_back(path);
            continue;
        }
        const auto scan = lexomira::listWordDocuments(path, {}, lexomira::FolderScanNames::AllDocuments);
        documents.insert(documents.end(), scan.documents.begin(), scan.documents.end());
    }

    const auto reader = lexomira::makeDefaultDocumentReader();
    Corpus corpus;
    int status = 0;
    for (const QString& document : documents) {
        const lexomira::DocumentText text = reader->read(document);
        // A document that cannot be read is reported and sets the exit status to 1; the others are
        // still counted.
        if (!text.ok()) {
            std::fprintf(stderr, "anchor_count: %s: %s\n", qPrintable(document), qPrintable(text.reason()));
            status = 1;
            continue;
        }
        corpus.add(text.text);
    }
    const double readCpu = cpuSeconds();

    std::vector<Row> rows = countPhrases(corpus.tokens(), lengths);
    const double countCpu = cpuSeconds();
    // Rows are ordered by frequency, ascending, and then by phrase text.
    std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        if (a.frequency != b.frequency)
            return a.frequency < b.frequency;
        return phraseLess(corpus, a, b);
    });
    writeTsv(corpus, rows);
    std::fflush(stdout);
    // The figures go to stderr, so stdout holds only the TSV rows.
    if (!quiet)
        std::fprintf(stderr,
            "anchor_count: %zu spellings, %zu words, %zu places, %zu rows; CPU reading %.2f s, counting %.2f "
            "s, "
            "rows %.2f s\n",
            corpus.spellings(), corpus.words(), corpus.tokens().size(), rows.size(), readCpu,
            countCpu - readCpu, cpuSeconds() - countCpu);
    return status;
}
