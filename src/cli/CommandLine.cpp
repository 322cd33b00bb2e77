/*
 * Parses the arguments of lexomira-count, counts the phrases, shared passages or occurrences in
 * the documents found, and writes the rows. runCommandLine drives it: parseArguments fills an
 * Arguments record and checks which options combine, resolveFormat settles the format, the phrase
 * lengths are chosen, and the bundled samples folder stands in when no path is given.
 * countAndWrite then checks the output target, collects the documents, runs countPhrases with
 * callbacks wired to a ProgressLine, and hands the result to writeResults, which writes to an
 * OutputFile or to standard output. The interrupted flag in CommandLineStreams is read at each
 * stage, so that an interrupted run writes nothing further and ends with 130.
 */
#include "cli/CommandLine.h"

#include "cli/ProgressLine.h"
#include "counting/Concordance.h"
#include "counting/CountingRun.h"
#include "counting/LongestPhrases.h"
#include "counting/MemoryBudget.h"
#include "counting/PunctuationTrim.h"
#include "counting/SharedPassages.h"
#include "documents/DocumentReader.h"
#include "filelist/FileNames.h"
#include "filelist/FolderScan.h"
#include "results/ConcordanceLines.h"
#include "results/FileOutput.h"
#include "results/Renderings.h"
#include "results/Workbook.h"
#include "selection/PhraseLengths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace lexomira {
namespace {

// Printed after every usage error, which exits with 2, and before helpText on --help.
constexpr const char* usageText
    = "usage: lexomira-count [--lengths TEXT] [--format tsv|csv|json|aligned|text|xlsx] [--output FILE]\n"
      "                      [--min-frequency N] [--range] [--min-range N] [--longest]\n"
      "                      [--trim-punctuation] [--jobs N] [--memory-limit SIZE] PATH...\n"
      "       lexomira-count --passages [--min-words N] [--format tsv|csv|json] [--output FILE]\n"
      "                      [--trim-punctuation] [--jobs N] PATH...\n"
      "       lexomira-count --kwic PHRASE [--output FILE] [--jobs N] PATH...\n";

// Shown only with --help, after usageText and a blank line.
constexpr const char* helpText
    = "Counts the phrases used most often in Word documents and prints every phrase met at least twice\n"
      "with its number of words and its frequency, least frequent first.\n"
      "\n"
      "PATH is a document (its format is found from its content, whatever its name) or a folder, which\n"
      "is searched with all its subfolders for Word documents (names ending in .doc, .docx, .docm, ...;\n"
      "owner files starting with \"~\", lock files and AppleDouble files starting with \"._\" skipped).\n"
      "With no PATH the bundled Samples folder is counted.\n"
      "\n"
      "Options:\n"
      "  --lengths TEXT       phrase lengths in words, e.g. \"2,3,4\" or \"2 5 6\" (default \"2\"). Cut at\n"
      "                       commas when there is one, else at spaces; items that are not numbers are\n"
      "                       skipped; decimals are rounded, a half to the even number. Lengths run\n"
      "                       from 1 to 32767: others are skipped with a warning.\n"
      "  --format FORMAT      tsv (default), csv, json, aligned (the text the window copies to the\n"
      "                       clipboard), text (the window's text file: each phrase with a leading\n"
      "                       space, CRLF line ends) or xlsx (the window's workbook, every row filled;\n"
      "                       needs --output or a standard output that is not a terminal)\n"
      "  --output FILE        write the rows to FILE, replacing it only once they are all written\n"
      "                       (a link is followed to the file it names; a device or a pipe is\n"
      "                       written as it is); without --format the format comes from its\n"
      "                       extension: .tsv, .csv, .json, .txt or .xlsx\n"
      "  --min-frequency N    list phrases met at least N times (default 2)\n"
      "  --range              add a column \"range\" to tsv, csv and json: the number of documents\n"
      "                       the phrase occurs in (a document listed twice counts twice)\n"
      "  --min-range N        list only phrases met in at least N documents (default 1)\n"
      "  --longest            leave out each phrase that a longer listed phrase holds and that is\n"
      "                       met exactly as often as it (\"in accordance with\" goes when\n"
      "                       \"in accordance with the\" is met as often); the rest keep their order\n"
      "  --trim-punctuation   strip punctuation from both ends of every word before counting, so that\n"
      "                       \"tenancy.\" and \"tenancy\" are one word; a word of punctuation alone is\n"
      "                       no word; punctuation inside a word stays (\"low-budget\", \"3.5\")\n"
      "  --passages           instead of phrases, list the passages documents share: runs of words\n"
      "                       within a paragraph met in at least two documents and as long as they\n"
      "                       can be while keeping all their occurrences. Columns: phrase, words,\n"
      "                       frequency, range; longest first, then most frequent first\n"
      "  --min-words N        with --passages: passages of at least N words (default 8)\n"
      "  --kwic PHRASE        instead of counting, print every occurrence of PHRASE (matched like the\n"
      "                       counted phrases: split at spaces, any case) as tab-separated lines under\n"
      "                       the header \"document, left, phrase, right\": the document's path, up to\n"
      "                       eight words before the phrase, the phrase, up to eight words after it.\n"
      "                       The context stays within the phrase's paragraph; words are lower case.\n"
      "  --jobs N             worker threads (default: one per core)\n"
      "  --memory-limit SIZE  memory the count may use, e.g. 512M or 2G (default: 60% of the machine's\n"
      "                       memory, at most half a capped address space). A count that needs more\n"
      "                       runs in passes, each over the phrases starting with a range of words,\n"
      "                       and merges their rows from temporary files (in TMPDIR or /tmp); the rows\n"
      "                       are the same. The words of all documents are held throughout, about 4\n"
      "                       bytes a word.\n"
      "  --help               show this text\n"
      "  --version            show the version\n"
      "\n"
      "A document that cannot be read is named on standard error with the reason and the others are\n"
      "still counted. While standard error is a terminal it shows the progress. Ctrl+C (or SIGTERM,\n"
      "SIGHUP) stops after the documents being read and writes nothing. When memory runs out the count\n"
      "stops with a message naming the limit to set.\n"
      "Exit status: 0 success, 1 a document or folder could not be read or the count failed, 2 usage\n"
      "error, 130 interrupted (143 after SIGTERM, 129 after SIGHUP).\n";

// renderRows writes every format but Xlsx; a workbook goes through writeWorkbookFile or
// temporaryWorkbook instead.
enum class Format { Tsv, Csv, Json, Aligned, Text, Xlsx };

struct FormatName {
    const char* name;
    Format format;
};
// The words --format accepts; they differ from extensionFormats, where "txt" names Text and
// Aligned has no extension.
constexpr FormatName formatNames[]
    = { { "tsv", Format::Tsv }, { "csv", Format::Csv }, { "json", Format::Json },
          { "aligned", Format::Aligned }, { "text", Format::Text }, { "xlsx", Format::Xlsx } };
// The formats an output file's extension names.
constexpr FormatName extensionFormats[] = { { "tsv", Format::Tsv }, { "csv", Format::Csv },
    { "json", Format::Json }, { "txt", Format::Text }, { "xlsx", Format::Xlsx } };

// Compares whole names, case-sensitively: "--format TSV" is refused, while resolveFormat
// lower-cases an extension before looking it up here.
template <std::size_t N> std::optional<Format> formatNamed(const FormatName (&names)[N], const QString& name)
{
    for (const FormatName& entry : names) {
        if (name == QLatin1String(entry.name))
            return entry.format;
    }
    return std::nullopt;
}

// Filled by parseArguments; a later occurrence of an option overwrites an earlier one. The
// defaults are the ones the help text gives.
struct Arguments {
    QString lengths = QStringLiteral("2");
    std::optional<Format> format;
    std::optional<QString> output;
    std::uint32_t minimumFrequency = 2;
    // Needed because lengths already holds "2" by default, so its value alone cannot tell
    // checkCombinations whether --lengths was typed.
    bool lengthsGiven = false;
    bool range = false;
    std::uint32_t minimumRange = 1;
    bool longest = false;
    bool trimPunctuation = false;
    bool passages = false;
    // Left empty unless --min-words is given, so that checkCombinations can refuse it without
    // --passages; countAndWrite falls back to defaultPassageMinimumWords.
    std::optional<std::uint32_t> passageMinimumWords;
    std::optional<QString> kwic;
    // 0 means --jobs was not given; the value goes to CountOptions unchanged.
    int jobs = 0;
    // Empty means defaultMemoryBudget(), both for the count and for the figure outOfMemoryMessage
    // names.
    std::optional<std::uint64_t> memoryLimit;
    std::vector<QString> paths;
    // Paths whose bytes are not valid UTF-8, as text: they are named, never replaced by another name.
    std::vector<QString> unreadablePaths;
    // When set, output holds a description of the bytes rather than a usable name, and
    // countAndWrite stops with kNotUtf8 before counting.
    bool outputNameInvalid = false;
    bool help = false;
    bool version = false;
};

// The whole text must be digits: "12x" fails since the parse stops before the end, and "-3" or
// "+3" fail since from_chars takes no sign for an unsigned type. An overflow gives an error. With
// lowest 1, "0" parses but is refused.
std::optional<std::uint64_t> readWholeNumber(
    const std::string& text, std::uint64_t lowest, std::uint64_t highest)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// File names are passed on as text, which holds valid UTF-8 only.
bool isUtf8(const std::string& bytes)
{
    // Decoding replaces each invalid sequence with U+FFFD, so only valid UTF-8 survives the round
    // trip unchanged: a lone byte 0xFF comes back as three bytes and the comparison fails. An
    // empty string passes.
    const QByteArray array = QByteArray::fromStdString(bytes);
    return QString::fromUtf8(array).toUtf8() == array;
}

constexpr const char* kNotUtf8 = "the name is not valid UTF-8";

// The options without a value.
struct Switch {
    const char* name;
    bool Arguments::*member;
};
// Pointers to members let one line in parseArguments set any of these four flags. They take no
// value: "--range=1" matches none of them and ends as "unknown option --range".
constexpr Switch switches[] = { { "--range", &Arguments::range }, { "--longest", &Arguments::longest },
    { "--trim-punctuation", &Arguments::trimPunctuation }, { "--passages", &Arguments::passages } };

// The options that do not go together; an error text for a usage error.
std::optional<std::string> checkCombinations(const Arguments& arguments)
{
    if (arguments.passageMinimumWords && !arguments.passages)
        return "--min-words goes with --passages";
    if (arguments.passages && arguments.kwic)
        return "--passages and --kwic do not go together";
    if (arguments.passages && arguments.lengthsGiven)
        return "--passages lists passages of any length: leave out --lengths (--min-words sets the shortest)";
    if (arguments.longest && (arguments.passages || arguments.kwic))
        return "--longest applies to a count of phrases, not to --passages or --kwic";
    return std::nullopt;
}

// A typed phrase under the word rules of the count: with trimmed punctuation, its words are trimmed too.
QString phraseUnderWordRules(const QString& phrase, bool trimmed)
{
    if (!trimmed)
        return phrase;
    QStringList words;
    for (const QString& word : phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringView kept = trimPunctuation(word);
        if (!kept.isEmpty())
            words.push_back(kept.toString());
    }
    return words.join(QLatin1Char(' '));
}

// Returns an error text for a usage error.
std::optional<std::string> parseArguments(const std::vector<std::string>& args, Arguments& out)
{
    // Once "--" is met every later argument is a path, even "--help".
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is shorter than two characters and so is taken as a path, like any argument
        // not starting with '-'.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            // Each path is kept either as a name or, when its bytes are not UTF-8, in
            // unreadablePaths to be reported later; neither list drops it.
            if (isUtf8(arg))
                out.paths.push_back(QFile::decodeName(QByteArray::fromStdString(arg)));
            else
                out.unreadablePaths.push_back(describeBytes(QByteArray::fromStdString(arg)));
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            out.help = true;
            continue;
        }
        if (arg == "--version") {
            out.version = true;
            continue;
        }
        // The flags are checked before the "=" split below, so they match only in their bare form.
        if (const auto on = std::find_if(std::begin(switches), std::end(switches),
                [&](const Switch& option) { return arg == option.name; });
            on != std::end(switches)) {
            out.*(on->member) = true;
            continue;
        }
        // The split is at the first '=', so a value may hold '=' itself; "--kwic=" gives an empty
        // value, present all the same.
        std::string name = arg;
        std::optional<std::string> value;
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        // Any other option, including a short one such as "-x", is a usage error.
        if (name != "--lengths" && name != "--format" && name != "--min-frequency" && name != "--jobs"
            && name != "--output" && name != "--min-range" && name != "--kwic" && name != "--memory-limit"
            && name != "--min-words")
            return "unknown option " + name;
        // Without "=", the next argument is the value whatever it is: "--kwic --range" searches
        // for the phrase "--range".
        if (!value) {
            if (i + 1 >= args.size())
                return name + " needs a value";
            value = args[++i];
        }
        if (name == "--lengths") {
            out.lengths = QString::fromUtf8(*value);
            out.lengthsGiven = true;
        } else if (name == "--format") {
            // An unknown name leaves format empty, which is the usage error below.
            out.format = formatNamed(formatNames, QString::fromStdString(*value));
            if (!out.format)
                return "unknown format \"" + *value + "\" (tsv, csv, json, aligned, text or xlsx)";
        } else if (name == "--output") {
            if (value->empty())
                return "--output needs a file name";
            // An invalid name is still kept, as a description, so that countAndWrite can name it
            // in its message.
            out.outputNameInvalid = !isUtf8(*value);
            out.output = out.outputNameInvalid ? describeBytes(QByteArray::fromStdString(*value))
                                               : QFile::decodeName(QByteArray::fromStdString(*value));
        } else if (name == "--kwic") {
            out.kwic = QString::fromUtf8(*value);
        } else if (name == "--min-range") {
            const auto n = readWholeNumber(*value, 1, UINT32_MAX);
            if (!n)
                return "--min-range needs a whole number of at least 1";
            out.minimumRange = std::uint32_t(*n);
        } else if (name == "--memory-limit") {
            // parseMemorySize gives nothing both for text it cannot read and for a size too large;
            // isMemorySizeTooLarge tells the two apart so each gets its own message, the largest
            // size given in units of 2^40 bytes.
            out.memoryLimit = parseMemorySize(QString::fromStdString(*value));
            if (!out.memoryLimit && isMemorySizeTooLarge(QString::fromStdString(*value)))
                return "--memory-limit " + *value + " is too large: at most "
                    + std::to_string(largestMemorySize >> 40) + "T";
            if (!out.memoryLimit)
                return "--memory-limit needs a size of at least 1M, such as 512M or 2G";
        } else if (name == "--min-words") {
            const auto n = readWholeNumber(*value, 1, UINT32_MAX);
            if (!n)
                return "--min-words needs a whole number of at least 1";
            out.passageMinimumWords = std::uint32_t(*n);
        } else if (name == "--min-frequency") {
            const auto n = readWholeNumber(*value, 1, UINT32_MAX);
            if (!n)
                return "--min-frequency needs a whole number of at least 1";
            out.minimumFrequency = std::uint32_t(*n);
        } else {
            // Only --jobs is left here, since the names were checked against the list above.
            const auto n = readWholeNumber(*value, 1, 1024);
            if (!n)
                return "--jobs needs a whole number from 1 to 1024";
            out.jobs = int(*n);
        }
    }
    // Combinations are judged on the finished record, after every argument has been read.
    return checkCombinations(out);
}

// Writes the UTF-8 bytes as they are, adding no line end and not flushing.
void print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

// The documents of the paths: files as given, folders listed with their subfolders. Returns false
// when a folder could not be read completely (each problem is named on err).
bool collectDocuments(const std::vector<QString>& paths, std::FILE* err, std::vector<QString>& documents)
{
    // Turns false on the first folder problem, but the documents found are still added and the
    // scan goes on with the other paths.
    bool complete = true;
    for (const QString& path : paths) {
        // Anything that is not a folder, a missing path included, is passed on as a document
        // without further checks here.
        if (!QFileInfo(path).isDir()) {
            documents.push_back(path);
            continue;
        }
        const FolderScan scan = listWordDocuments(path, {}, FolderScanNames::AllDocuments);
        documents.insert(documents.end(), scan.documents.begin(), scan.documents.end());
        for (const QString& problem : scan.problems) {
            print(err, QStringLiteral("lexomira-count: %1\n").arg(problem));
            complete = false;
        }
    }
    return complete;
}

// The format asked for, or the one the output file's extension names; an error text for a usage error.
std::optional<std::string> resolveFormat(Arguments& arguments, std::FILE* out)
{
    // --kwic always ends with Tsv, so that later code may dereference format; an explicit tsv is
    // accepted, any other format refused.
    if (arguments.kwic) {
        if (arguments.format.value_or(Format::Tsv) != Format::Tsv)
            return "--kwic writes tab-separated lines only: leave out --format";
        arguments.format = Format::Tsv;
        return std::nullopt;
    }
    // The extension is lower-cased first: "Rows.CSV" gives Csv, and a name with no extension at
    // all is a usage error.
    if (!arguments.format && arguments.output) {
        const QString extension = QFileInfo(*arguments.output).suffix().toLower();
        arguments.format = formatNamed(extensionFormats, extension);
        if (!arguments.format)
            return "cannot tell the format from the name \"" + arguments.output->toStdString()
                + "\": use .tsv, .csv, .json, .txt or .xlsx, or give --format";
    }
    if (!arguments.format)
        arguments.format = Format::Tsv;
    // Checks the stream passed in, which runCommandLine gives as streams.out; with --output the
    // terminal does not matter.
    if (*arguments.format == Format::Xlsx && !arguments.output && isatty(fileno(out)))
        return "a workbook is not written to a terminal: give --output FILE or redirect standard output";
    return std::nullopt;
}

// Writes the rows in one of the text formats, or the occurrences of the --kwic phrase.
void renderRows(const CountResult& result, const Arguments& arguments, const Utf8Sink& sink)
{
    // The --kwic phrase is put under the same word rules as the count, so with --trim-punctuation
    // "accordance," finds "accordance".
    if (arguments.kwic)
        return writeConcordance(Concordance::ofText(result.table,
                                    phraseUnderWordRules(*arguments.kwic, arguments.trimPunctuation)),
            sink);
    // A passage list always carries its range column, whether or not --range was given.
    const bool range = arguments.range || arguments.passages;
    switch (*arguments.format) {
    case Format::Tsv:
        writeTsv(result.table, sink, range);
        break;
    case Format::Csv:
        writeCsv(result.table, sink, range);
        break;
    case Format::Json:
        writeJson(result.table, result.documentsRead, sink, range);
        break;
    case Format::Aligned:
        writeCheckedRows(result.table, {}, sink);
        break;
    case Format::Text:
        writePhraseLines(result.table, sink);
        break;
    // Nothing to render: the callers write the workbook themselves.
    case Format::Xlsx:
        break;
    }
}

// Keeps the workbook library's own error lines off standard error while it runs: the failure is
// named once, in this program's words.
class QuietLibrary {
public:
    // Swaps the C library's stderr stream for /dev/null; writes made straight to descriptor 2 are
    // not affected. When /dev/null cannot be opened, stderr is left as it was.
    QuietLibrary()
        : m_saved(stderr)
        , m_null(std::fopen("/dev/null", "w"))
    {
        if (m_null)
            stderr = m_null;
    }
    // Restores the saved stream even when the library call throws, since the destructor runs while
    // unwinding.
    ~QuietLibrary()
    {
        stderr = m_saved;
        if (m_null)
            std::fclose(m_null);
    }
    QuietLibrary(const QuietLibrary&) = delete;
    QuietLibrary& operator=(const QuietLibrary&) = delete;

private:
    std::FILE* m_saved;
    std::FILE* m_null;
};

// With no flag in the streams the run is never taken as interrupted.
bool isInterrupted(const CommandLineStreams& streams)
{
    return streams.interrupted && streams.interrupted->load();
}

// Writes the workbook to path; false after naming the failure on err (nothing is named when
// interrupted), with the file the user named, `shownPath`.
bool writeWorkbookFile(const CountResult& result, const QString& path, const QString& shownPath,
    const CommandLineStreams& streams)
{
    // Passing the flag on lets the library stop part-way; the outcome then reports it as
    // cancelled.
    WorkbookOptions options;
    options.cancelled = streams.interrupted;
    WorkbookOutcome outcome;
    {
        // The inner braces end QuietLibrary before anything is printed, so the messages below
        // reach the real standard error.
        const QuietLibrary quiet;
        outcome = writeWorkbook(result.table, {}, path, options);
    }
    if (outcome.cancelled || isInterrupted(streams))
        return false;
    if (outcome.failure) {
        print(streams.err,
            QStringLiteral("lexomira-count: cannot write %1: %2\n").arg(shownPath, outcome.failure->reason));
        return false;
    }
    // Cut phrases are a warning only: the workbook is written and the result stays true.
    if (outcome.cutPhrases > 0)
        print(streams.err,
            QStringLiteral("lexomira-count: %1 phrase(s) longer than a cell holds (%2 characters) were cut\n")
                .arg(outcome.cutPhrases)
                .arg(kCellTextLimit));
    return true;
}

// The workbook in a temporary file, opened for reading and already removed from its folder, so that
// nothing stays behind whatever ends the program; -1 after naming the failure on err.
int temporaryWorkbook(const CountResult& result, const CommandLineStreams& streams)
{
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    QByteArray path;
    // Names run lexomira-count-<pid>-0.xlsx, -1.xlsx, ...; O_EXCL never reuses an existing file.
    // Only EEXIST moves on to the next number, and after n = 1000 fails too, 1001 names in all,
    // the search gives up; any other error stops at once.
    for (int n = 0; path.isEmpty(); ++n) {
        const QByteArray name = folder + "/lexomira-count-" + QByteArray::number(getpid()) + '-'
            + QByteArray::number(n) + ".xlsx";
        const int created = open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (created >= 0) {
            close(created);
            path = name;
        } else if (errno != EEXIST || n >= 1000) {
            print(streams.err,
                QStringLiteral("lexomira-count: cannot create a file in %1: %2\n")
                    .arg(QFile::decodeName(folder), QString::fromLocal8Bit(std::strerror(errno))));
            return -1;
        }
    }
    const bool written = writeWorkbookFile(result, QFile::decodeName(path), QFile::decodeName(path), streams);
    // Opened before the unlink below: the descriptor keeps the content readable after the name is
    // gone, and the file is removed whether or not writing succeeded.
    const int workbook = written ? open(path.constData(), O_RDONLY | O_CLOEXEC) : -1;
    unlink(path.constData());
    return workbook;
}

// Copies the open file to `write` until its end or the first failure (returned).
std::optional<QString> copyFile(
    int from, const std::function<std::optional<QString>(std::string_view)>& write)
{
    // Copies in 64 KiB pieces; a read cut short by a signal is retried, a zero read is the end and
    // gives no failure.
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        if (n == 0)
            return std::nullopt;
        if (auto failure = write(std::string_view(buffer.data(), std::size_t(n))))
            return failure;
    }
}

// Writes the rows to the output file, replacing it only when all are written; false after naming
// the failure on err.
bool writeOutputFile(const CountResult& result, const Arguments& arguments, const CommandLineStreams& streams)
{
    const QString& path = *arguments.output;
    // Stays silent when interrupted, so an interrupted run reports only the interruption.
    const auto failed = [&](const QString& reason) {
        if (!isInterrupted(streams))
            print(streams.err, QStringLiteral("lexomira-count: cannot write %1: %2\n").arg(path, reason));
        return false;
    };
    OutputFile file(path);
    if (const auto reason = file.open())
        return failed(*reason);
    std::optional<QString> failure;
    // After the first failure or an interruption, later pieces are dropped and the first failure
    // is kept.
    const auto write = [&](std::string_view piece) {
        if (!failure && !isInterrupted(streams))
            failure = file.write(piece);
        return failure;
    };
    if (*arguments.format != Format::Xlsx) {
        renderRows(result, arguments, write);
    } else if (file.replacesFile()) {
        if (!writeWorkbookFile(result, QFile::decodeName(file.temporaryPath()), path, streams))
            return false;
    } else {
        const int workbook = temporaryWorkbook(result, streams);
        if (workbook < 0)
            return false;
        if (const auto reason = copyFile(workbook, write))
            failure = reason;
        close(workbook);
    }
    // After an interruption the target stays as it was, however far the writing went.
    if (isInterrupted(streams))
        return false;
    // Checked after the interruption, so an interrupted run neither reports a failure nor commits.
    if (failure)
        return failed(*failure);
    // Nothing reaches the named target before this call; a failure here is named like any other.
    if (const auto reason = file.commit())
        return failed(*reason);
    return true;
}

// Writes the rows to the output file or standard output; false after naming the failure on err.
// A pipe closed by its reader ends the output without a failure.
bool writeResults(const CountResult& result, const Arguments& arguments, const CommandLineStreams& streams)
{
    if (arguments.output)
        return writeOutputFile(result, arguments, streams);
    // Set on EPIPE: once the reader has gone, later pieces are dropped and the run still ends in
    // success.
    bool closed = false;
    const auto write = [&](std::string_view piece) -> std::optional<QString> {
        if (closed || isInterrupted(streams))
            return std::nullopt;
        if (std::fwrite(piece.data(), 1, piece.size(), streams.out) != piece.size()) {
            if (errno != EPIPE)
                return QString::fromLocal8Bit(std::strerror(errno));
            closed = true;
        }
        return std::nullopt;
    };
    std::optional<QString> failure;
    // A workbook needs a seekable file to be built in, so it is made in a temporary file and
    // copied out.
    if (*arguments.format == Format::Xlsx) {
        const int workbook = temporaryWorkbook(result, streams);
        if (workbook < 0)
            return false;
        failure = copyFile(workbook, write);
        close(workbook);
    } else {
        // Keeps the first failure; write itself returns no failure after a closed pipe or an
        // interruption.
        renderRows(result, arguments, [&](std::string_view piece) {
            if (!failure)
                failure = write(piece);
        });
    }
    // Buffered bytes may fail only when flushed, so the flush is checked too, unless an earlier
    // failure or a closed pipe makes it moot.
    if (!failure && !closed && std::fflush(streams.out) != 0 && errno != EPIPE)
        failure = QString::fromLocal8Bit(std::strerror(errno));
    if (failure) {
        print(streams.err,
            QStringLiteral("lexomira-count: cannot write the results to standard output: %1\n")
                .arg(*failure));
        return false;
    }
    return true;
}

// One message for a count that ran out of memory, naming the limit to set: half the address space
// the process may use when that is capped, else half the limit it had.
QString outOfMemoryMessage(std::uint64_t limit)
{
    // Example: a 6 GiB limit with no cap suggests 3072M; with the address space capped at 4 GiB it
    // suggests 2048M. The figure is rounded down to whole MiB and never below 1M: a 1 MiB limit
    // halves to 0 MiB and becomes 1M.
    std::uint64_t suggestion = limit / 2;
    rlimit space {};
    if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
        suggestion = std::min<std::uint64_t>(suggestion, space.rlim_cur / 2);
    suggestion = std::max<std::uint64_t>(suggestion >> 20, 1) << 20;
    return QStringLiteral(
        "lexomira-count: out of memory: the count needed more memory than the system gave it "
        "(its memory limit was %1). Give a lower limit, such as --memory-limit %2M, so that "
        "it counts in passes within it, or count fewer documents at a time.\n")
        .arg(describeMemorySize(limit))
        .arg(suggestion >> 20);
}

// Counts the documents of the paths and writes the rows; the exit status.
int countAndWrite(const Arguments& arguments, const std::vector<int>& lengths, int status,
    const DocumentReader& reader, const CommandLineStreams& streams)
{
    // The target is checked before the count, so that a wrong name costs no waiting.
    if (arguments.output) {
        // A name that is not UTF-8 is refused without asking OutputFile, since the text held is
        // only a description.
        const std::optional<QString> problem = arguments.outputNameInvalid
            ? std::optional(QString::fromLatin1(kNotUtf8))
            : OutputFile(*arguments.output).problem();
        if (problem) {
            print(streams.err,
                QStringLiteral("lexomira-count: cannot write %1: %2\n").arg(*arguments.output, *problem));
            return 1;
        }
    }
    // Files a run ended by force left in the temporary folder: pass folders and workbooks.
    removeStaleTemporaryFiles(QFile::encodeName(QDir::tempPath()), "lexomira-count-");

    std::vector<QString> documents;
    // Each path given in invalid UTF-8 is named and sets status 1, but the other paths are still
    // counted.
    for (const QString& path : arguments.unreadablePaths) {
        print(streams.err,
            QStringLiteral("lexomira-count: %1: cannot be read: %2\n").arg(path, QLatin1String(kNotUtf8)));
        status = 1;
    }
    // A folder read only in part sets status 1; the documents found are counted all the same.
    if (!collectDocuments(arguments.paths, streams.err, documents))
        status = 1;

    CountOptions options;
    options.lengths = lengths;
    options.minimumFrequency = arguments.minimumFrequency;
    options.ranges = arguments.range;
    options.minimumRange = arguments.minimumRange;
    options.jobs = arguments.jobs;
    // The same fallback as in runCommandLine's out-of-memory message, so the message names the
    // limit the count had.
    options.memoryLimit = arguments.memoryLimit.value_or(defaultMemoryBudget());
    options.trimPunctuation = arguments.trimPunctuation;
    if (arguments.passages)
        options.passageMinimumWords = arguments.passageMinimumWords.value_or(defaultPassageMinimumWords);
    // The lengths were checked to be non-empty in runCommandLine before they are cleared here.
    if (arguments.kwic)
        options.lengths.clear(); // the occurrences need the words read, not the phrases counted
    const auto interrupted = [&] { return streams.interrupted && streams.interrupted->load(); };
    // Each failed document below is named through progress, whether or not progress is shown.
    ProgressLine progress(streams.err, streams.showProgress, documents.size());
    CountCallbacks callbacks;
    callbacks.cancelled = interrupted;
    callbacks.documentFailed = [&](const DocumentFailure& failure) {
        progress.print(QStringLiteral("lexomira-count: %1: %2\n").arg(failure.path, failure.reason));
    };
    if (streams.showProgress) {
        callbacks.progress
            = [&](std::size_t done, std::size_t, const QString&) { progress.documentDone(done); };
        callbacks.phase = [&](CountPhase phase) { progress.enter(phase); };
        callbacks.countingPass = [&](const CountingPass& pass) {
            // Pass 0 is the merge of the earlier passes' rows; the words that bound a pass are cut
            // to 30 characters to keep the line short.
            if (pass.pass == 0)
                progress.print(QStringLiteral("merging the rows of %1 passes\n").arg(pass.passes));
            else
                progress.print(QStringLiteral("pass %1 of about %2: phrases starting with \"%3\" to \"%4\"\n")
                                   .arg(pass.pass)
                                   .arg(pass.passes)
                                   .arg(pass.firstWord.left(30), pass.lastWord.left(30)));
        };
    }
    // A warning only: the count goes on with the same limit.
    callbacks.memoryLimitTooSmall = [&](std::uint64_t needed) {
        progress.print(
            QStringLiteral("lexomira-count: the memory limit %1 is less than the count holds before counting "
                           "(the words of all documents, about %2): it goes on in many small passes\n")
                .arg(describeMemorySize(options.memoryLimit), describeMemorySize(needed)));
    };
    CountResult result = countPhrases(documents, options, reader, callbacks);
    progress.clear();
    // Applied to the finished table, before writing, so the rows kept keep their order.
    if (arguments.longest)
        result.table = result.table.selectRows(longestRowIndices(result.table));
    // Documents that could not be read make the exit status 1, though their rows are still
    // written.
    if (!result.failures.empty())
        status = 1;

    // Interrupted before writing: nothing is written and 130 follows. A write failure gives 1,
    // unless the run was interrupted during writing, which also ends with 130.
    if (!interrupted() && !writeResults(result, arguments, streams) && !interrupted())
        return 1;
    if (interrupted()) {
        std::fputs("lexomira-count: interrupted\n", streams.err);
        return 130;
    }
    return status;
}

} // namespace

// Checks run in this order: argument errors, --help, --version, the format, the lengths. So
// "--help --bogus" is a usage error with status 2, and --help wins over --version.
int runCommandLine(const std::vector<std::string>& args, const DocumentReader& reader,
    const std::string& samplesFolder, const CommandLineStreams& streams)
{
    Arguments arguments;
    if (const auto error = parseArguments(args, arguments)) {
        std::fprintf(streams.err, "lexomira-count: %s\n%s", error->c_str(), usageText);
        return 2;
    }
    if (arguments.help) {
        std::fprintf(streams.out, "%s\n%s", usageText, helpText);
        return 0;
    }
    if (arguments.version) {
        std::fprintf(streams.out, "lexomira-count %s\n", LEXOMIRA_VERSION);
        return 0;
    }
    if (const auto error = resolveFormat(arguments, streams.out)) {
        std::fprintf(streams.err, "lexomira-count: %s\n%s", error->c_str(), usageText);
        return 2;
    }

    std::vector<TypedLength> skipped;
    // Lengths out of range are warned about one by one; the count goes on with the others.
    const std::vector<int> lengths = chosenPhraseLengths({}, arguments.lengths, &skipped);
    for (const TypedLength& typed : skipped)
        print(streams.err,
            QStringLiteral("lexomira-count: skipping phrase length %1: lengths run from 1 to %2\n")
                .arg(typed.item)
                .arg(longestPhraseLength));
    // Reached when every item was skipped or no item was a number, such as --lengths "a b".
    if (lengths.empty()) {
        print(streams.err,
            QStringLiteral("lexomira-count: no phrase length in --lengths \"%1\"\n").arg(arguments.lengths));
        std::fputs(usageText, streams.err);
        return 2;
    }

    int status = 0;
    // The samples stand in only when no path at all was given: a single path in invalid UTF-8 is
    // reported instead.
    if (arguments.paths.empty() && arguments.unreadablePaths.empty()) {
        const QString samples = QFile::decodeName(QByteArray::fromStdString(samplesFolder));
        if (!QFileInfo(samples).isDir()) {
            print(streams.err,
                QStringLiteral("lexomira-count: no PATH given and the bundled samples folder %1 "
                               "is missing\n%2")
                    .arg(samples, QString::fromUtf8(usageText)));
            return 2;
        }
        arguments.paths.push_back(samples);
    }

    // Catches anything thrown while counting or writing, running out of memory included.
    try {
        return countAndWrite(arguments, lengths, status, reader, streams);
    } catch (const std::bad_alloc&) {
        // "\r\033[K" returns to the start of the line and erases it, so the progress text does not
        // run into the message.
        if (streams.showProgress)
            std::fputs("\r\033[K", streams.err);
        print(streams.err, outOfMemoryMessage(arguments.memoryLimit.value_or(defaultMemoryBudget())));
    } catch (const std::exception& e) {
        if (streams.showProgress)
            std::fputs("\r\033[K", streams.err);
        std::fprintf(streams.err, "lexomira-count: the count failed: %s\n", e.what());
    }
    // Both kinds of exception end with status 1.
    return 1;
}

} // namespace lexomira
