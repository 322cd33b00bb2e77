// xml_speed: the fast XML scanner against expat, both as the package readers use them, over the
// main parts of a folder of .docx files. Three measures, each taken with both parsers in turns:
//   parse  - the main part, already inflated, parsed into a handler that does nothing;
//   text   - the same with Word's text mapping (the handler the .docx reader uses);
//   read   - the whole read of the main part from the zip: inflating, parsing and mapping.
// Prints the median of the rounds for each, and the ratio expat over fast.
//
//   xml_speed FOLDER [ROUNDS]
#include "documents/container/ByteSource.h"
#include "documents/container/ZipPackage.h"
#include "documents/ooxml/WordprocessingText.h"
#include "documents/xml/XmlPart.h"

#include <QByteArray>
#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace lexomira;
using namespace lexomira::documents;

namespace {

struct Ignore final : XmlPartHandler {
    void startElement(const XmlName&, const XmlAttributes&) override { }
    void endElement() override { }
    void characters(const char*, int) override { }
};

struct Document {
    QByteArray file; // the whole .docx
    QByteArray main; // word/document.xml, inflated
};

using Parse = bool (*)(const XmlSource&, XmlPartHandler&, DocumentText&, std::string_view);

bool fast(const XmlSource& source, XmlPartHandler& handler, DocumentText& failure, std::string_view)
{
    return parseXmlSource(source, handler, failure);
}

bool expat(const XmlSource& source, XmlPartHandler& handler, DocumentText& failure, std::string_view already)
{
    return parseXmlSourceWithExpat(source, handler, failure, already);
}

// One pass over every document; returns seconds.
double pass(const std::vector<Document>& documents, const std::function<bool(const Document&)>& one)
{
    const auto start = std::chrono::steady_clock::now();
    for (const Document& d : documents) {
        if (!one(d)) {
            std::fprintf(stderr, "a document failed to parse\n");
            std::exit(1);
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool parseMain(const Document& d, Parse parse, bool mapText)
{
    const MemoryByteSource source(d.main.constData(), static_cast<std::size_t>(d.main.size()));
    DocumentText failure;
    if (mapText) {
        WordprocessingTextHandler handler;
        return parse(xmlSourceOf(source, QStringLiteral("document.xml")), handler, failure, {});
    }
    Ignore handler;
    return parse(xmlSourceOf(source, QStringLiteral("document.xml")), handler, failure, {});
}

bool readMain(const Document& d, bool useFast)
{
    const MemoryByteSource source(d.file.constData(), static_cast<std::size_t>(d.file.size()));
    DocumentText failure;
    const auto package = ZipPackage::open(source, failure);
    if (!package)
        return false;
    const QString name = QStringLiteral("word/document.xml");
    const auto stream = package->openEntry(package->find(name), name, std::uint64_t { 1 } << 30, failure);
    if (!stream)
        return false;
    WordprocessingTextHandler handler;
    return useFast ? parseXmlPart(*stream, handler, failure)
                   : parseXmlPartWithExpat(*stream, handler, failure);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: xml_speed FOLDER [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<Document> documents;
    std::uint64_t xmlBytes = 0;
    QDirIterator it(QString::fromLocal8Bit(argv[1]), { QStringLiteral("*.docx") }, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        Document d { file.readAll(), {} };
        const MemoryByteSource source(d.file.constData(), static_cast<std::size_t>(d.file.size()));
        DocumentText failure;
        const auto package = ZipPackage::open(source, failure);
        const QString name = QStringLiteral("word/document.xml");
        const std::int64_t index = package ? package->find(name) : -1;
        if (index < 0)
            continue;
        const auto stream = package->openEntry(index, name, std::uint64_t { 1 } << 30, failure);
        if (!stream || !stream->readAll(d.main))
            continue;
        xmlBytes += static_cast<std::uint64_t>(d.main.size());
        documents.push_back(std::move(d));
    }
    if (documents.empty()) {
        std::fprintf(stderr, "no .docx with a word/document.xml in %s\n", argv[1]);
        return 1;
    }
    std::printf(
        "%zu documents, %.1f MB of main-part XML, %d rounds\n", documents.size(), xmlBytes / 1e6, rounds);
    struct Measure {
        const char* name;
        std::function<bool(const Document&)> withFast, withExpat;
    };
    const Measure measures[] = {
        { "parse", [](const Document& d) { return parseMain(d, fast, false); },
            [](const Document& d) { return parseMain(d, expat, false); } },
        { "text", [](const Document& d) { return parseMain(d, fast, true); },
            [](const Document& d) { return parseMain(d, expat, true); } },
        { "read", [](const Document& d) { return readMain(d, true); },
            [](const Document& d) { return readMain(d, false); } },
    };
    for (const Measure& m : measures) {
        std::vector<double> fastTimes, expatTimes;
        for (int r = 0; r < rounds; ++r) { // in turns, so that a busy moment hits both
            fastTimes.push_back(pass(documents, m.withFast));
            expatTimes.push_back(pass(documents, m.withExpat));
        }
        const double f = median(fastTimes), e = median(expatTimes);
        std::printf("%-5s  fast %8.1f ms (%6.1f MB/s)  expat %8.1f ms (%6.1f MB/s)  expat/fast %.2fx\n",
            m.name, f * 1e3, xmlBytes / 1e6 / f, e * 1e3, xmlBytes / 1e6 / e, e / f);
    }
    return 0;
}
