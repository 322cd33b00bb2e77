// lexomira-count with the real reader on generated .docx files: the output of every format must be
// exactly what the counting rules give for the text the documents hold.
#include "../documents/PackageBuilder.h"
#include "../support/NaiveCounter.h"
#include "../support/TestFiles.h"

#include "cli/CommandLine.h"
#include "documents/DefaultDocumentReader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace lexomira {
namespace {

using test::NaiveRow;

// Words that test case mapping, surrogate pairs, characters that stay inside words and XML escaping.
const std::vector<QString>& wordPool()
{
    // The first three entries are "the" in three cases. A paragraph that draws only from the start
    // of the pool repeats words often, so phrases reach the minimum frequency.
    static const std::vector<QString> pool = {
        "the",
        "The",
        "THE",
        "of",
        "a",
        "A",
        "contract",
        "Contract,",
        "contract.",
        "low-budget",
        "job",
        QString::fromUtf16(u"\u0130stanbul"),
        QString::fromUtf16(u"\u03a3\u039f\u03a6\u0399\u0391"),
        QString::fromUtf16(u"na\u00efve"),
        QString::fromUtf16(u"\U0001F600x"),
        QString::fromUtf16(u"a\u00a0b"),
        QString::fromUtf16(u"x\u200by"),
        QString::fromUtf16(u"\u01c5"),
        QString::fromUtf16(u"\u1e9e"),
        QString::fromUtf16(u"\uE000"),
        QString::fromUtf16(u"\uFF21"),
        QString::fromUtf16(u"\U00010400"),
        "<&>\"'",
        "0",
        "10",
        ",",
        "\\x",
    };
    return pool;
}

QString xmlEscaped(const QString& text)
{
    // toHtmlEscaped escapes "<", ">", "&" and the double quote but not the apostrophe, which is
    // replaced here so every pool word is escaped the same way.
    return text.toHtmlEscaped().replace(u'\'', QStringLiteral("&apos;"));
}

struct GeneratedDocument {
    QString body; // the children of w:body
    QString text; // what the reader must return
};

// Paragraphs of random words; words are separated by spaces, tabs, or glued by a line break or a
// non-breaking hyphen; runs are cut at random places, also inside words.
GeneratedDocument generateDocument(std::mt19937& random)
{
    // The expected text ends each paragraph with "\r", including empty ones. A tab becomes "\t", a
    // line break "\x0b" and a non-breaking hyphen "\x1e".
    GeneratedDocument doc;
    const auto& pool = wordPool();
    const int paragraphs = std::uniform_int_distribution<int>(0, 12)(random);
    for (int p = 0; p < paragraphs; ++p) {
        QString runText; // text of the current run
        QString xml = "<w:p>";
        // Writes the pending run only if it holds text, so cuts never produce empty runs.
        const auto flush = [&] {
            if (!runText.isEmpty())
                xml += "<w:r><w:t xml:space=\"preserve\">" + xmlEscaped(runText) + "</w:t></w:r>";
            runText.clear();
        };
        const int words = std::uniform_int_distribution<int>(0, 14)(random);
        // Each paragraph draws from pool entries 0 to spread. For example, a spread of 3 allows
        // only "the", "The", "THE" and "of", which repeats phrases heavily.
        const int spread = std::uniform_int_distribution<int>(3, int(pool.size()) - 1)(random);
        for (int w = 0; w < words; ++w) {
            const QString& word = pool[std::size_t(std::uniform_int_distribution<int>(0, spread)(random))];
            for (const QChar c : word) {
                runText += c;
                doc.text += c;
                // A run is cut after about one character in ten, but never after a high surrogate.
                // This keeps each surrogate pair inside one run.
                if (std::uniform_int_distribution<int>(0, 9)(random) == 0 && !c.isHighSurrogate())
                    flush();
            }
            // The chances are 1 in 10 each for a tab, a line break, a non-breaking hyphen and two
            // spaces, and 6 in 10 for one space. A separator also follows the last word, so
            // paragraphs can end in blanks.
            switch (std::uniform_int_distribution<int>(0, 9)(random)) {
            case 0:
                flush();
                xml += "<w:r><w:tab/></w:r>";
                doc.text += u'\t';
                break;
            case 1:
                flush();
                xml += "<w:r><w:br/></w:r>";
                doc.text += u'\x0b';
                break;
            case 2:
                flush();
                xml += "<w:r><w:noBreakHyphen/></w:r>";
                doc.text += u'\x1e';
                break;
            case 3:
                runText += "  ";
                doc.text += "  ";
                break;
            default:
                runText += u' ';
                doc.text += u' ';
            }
        }
        flush();
        xml += "</w:p>";
        doc.body += xml;
        doc.text += u'\r';
    }
    return doc;
}

// Builds the expected output of each format from the naive rows, independently of the program's
// own writers.
std::string tsv(const std::vector<NaiveRow>& rows)
{
    std::string out = "phrase\twords\tfrequency\n";
    for (const NaiveRow& r : rows)
        out += r.phrase.toStdString() + "\t" + std::to_string(r.words) + "\t" + std::to_string(r.frequency)
            + "\n";
    return out;
}

std::string csv(const std::vector<NaiveRow>& rows)
{
    std::string out = "phrase,words,frequency\r\n";
    for (const NaiveRow& r : rows) {
        std::string phrase = r.phrase.toStdString();
        // Only phrases holding a comma or a double quote are quoted, with inner quotes doubled:
        // a"b becomes "a""b".
        if (phrase.find_first_of(",\"") != std::string::npos) {
            std::string quoted = "\"";
            for (const char c : phrase)
                quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            phrase = quoted + "\"";
        }
        out += phrase + "," + std::to_string(r.words) + "," + std::to_string(r.frequency) + "\r\n";
    }
    return out;
}

std::string json(const std::vector<NaiveRow>& rows, std::size_t documents)
{
    std::string out = "{\"documents\": " + std::to_string(documents) + ", \"rows\": [";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string phrase;
        for (const char c : rows[i].phrase.toStdString()) {
            if (c == '"' || c == '\\')
                phrase += std::string("\\") + c;
            else if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                phrase += escaped;
            } else
                phrase += c;
        }
        out += std::string(i ? ", " : "") + "{\"phrase\": \"" + phrase + "\", \"words\": "
            + std::to_string(rows[i].words) + ", \"frequency\": " + std::to_string(rows[i].frequency) + "}";
    }
    return out + "]}\n";
}

std::string aligned(const std::vector<NaiveRow>& rows)
{
    qsizetype widths[3] = { 0, 0, 0 };
    std::vector<std::array<QString, 3>> cells;
    for (const NaiveRow& r : rows) {
        cells.push_back({ " " + r.phrase, QString::number(r.words), QString::number(r.frequency) });
        for (int c = 0; c < 3; ++c)
            widths[c] = std::max(widths[c], cells.back()[std::size_t(c)].size());
    }
    QString out;
    for (const auto& row : cells) {
        QString line;
        for (int c = 0; c < 3; ++c)
            line += row[std::size_t(c)] + QString(widths[c] - row[std::size_t(c)].size(), u' ') + "\t";
        line.chop(1);
        while (line.endsWith(u' '))
            line.chop(1);
        out += line + "\r\n";
    }
    return out.toStdString();
}

TEST(EndToEnd, GeneratedDocumentsInEveryFormat)
{
    const auto reader = makeDefaultDocumentReader();
    // The fixed seed makes every round the same on each run.
    std::mt19937 random(4242);
    // Each option text is paired with the lengths it must mean. Spaces separate as commas do, and
    // "3.5" is expected to count as length 4.
    const std::vector<std::pair<std::string, std::vector<int>>> lengthChoices = { { "2", { 2 } },
        { "1", { 1 } }, { "2,3,4", { 2, 3, 4 } }, { "19 2 5", { 19, 2, 5 } }, { "3.5, 7", { 4, 7 } } };
    std::size_t rowsSeen = 0;
    for (int round = 0; round < 40; ++round) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // Documents at the top and in a subfolder, so the folder scan takes part too.
        std::vector<QString> counted;
        const int documents = std::uniform_int_distribution<int>(1, 4)(random);
        for (int d = 0; d < documents; ++d) {
            const GeneratedDocument doc = generateDocument(random);
            counted.push_back(doc.text);
            const QString path
                = dir.path() + (d % 2 ? QStringLiteral("/sub/d%1.docx") : QStringLiteral("/d%1.docx")).arg(d);
            ASSERT_TRUE(test::writeFile(path, test::makeDocx(doc.body))) << "round " << round;
        }

        const auto& [lengthText, lengths] = lengthChoices[std::size_t(round) % lengthChoices.size()];
        // The minimum frequency cycles through 1, 2 and 3 across rounds.
        const std::uint32_t minimum = 1 + std::uint32_t(round % 3);
        // naiveCount gives the rows the program must print for the texts the documents hold.
        const std::vector<NaiveRow> rows = test::naiveCount(counted, lengths, minimum);
        rowsSeen += rows.size();
        const std::pair<const char*, std::string> formats[] = { { "tsv", tsv(rows) }, { "csv", csv(rows) },
            { "json", json(rows, counted.size()) }, { "aligned", aligned(rows) } };
        for (const auto& [format, expected] : formats) {
            CommandLineStreams streams;
            streams.out = std::tmpfile();
            streams.err = std::tmpfile();
            const int status
                = runCommandLine({ "--lengths", lengthText, "--min-frequency", std::to_string(minimum),
                                     "--format", format, dir.path().toStdString() },
                    *reader, "", streams);
            const std::string out = test::readAndClose(streams.out);
            const std::string err = test::readAndClose(streams.err);
            ASSERT_EQ(status, 0) << err;
            ASSERT_EQ(out, expected) << "round " << round << " format " << format;
        }
    }
    // Guards against rounds that produce too few rows for the comparisons to test anything.
    EXPECT_GT(rowsSeen, 500u) << "the generated documents should repeat phrases";
}

} // namespace
} // namespace lexomira
