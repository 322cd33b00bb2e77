/*
 * Test helpers that run the built-in document reader over files in a corpus folder. sweepCorpus
 * picks each file of the corpus's real folder by its bytes and reads it. It checks the failure it
 * gets against the expected ones, and checks that a read text ends with a carriage return. It then
 * sums word agreement with a reference text. zipEntryNames lists the entries of an archive held in
 * memory through libzip. expectCorpusTexts demands an exact text for each named file.
 */
#include "CorpusCheck.h"

#include "documents/DefaultDocumentReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <zip.h>

namespace lexomira::test {

namespace {

// A file that cannot be opened gives empty bytes. A missing reference text therefore compares as
// an empty text, and `belongs` sees no content.
QByteArray readWhole(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

CorpusSweep sweepCorpus(const QString& corpus, const std::function<bool(const QByteArray& bytes)>& belongs,
    const QHash<QString, ReadFailure>& expectedFailures)
{
    CorpusSweep sweep;
    const auto reader = makeBuiltInDocumentReader();
    const QDir real(corpus + QStringLiteral("/real"));
    for (const QString& name : real.entryList(QDir::Files, QDir::Name)) {
        const QString path = real.filePath(name);
        // Files are chosen by their content, not their name, so one corpus folder can serve every
        // reader family.
        if (!belongs(readWhole(path)))
            continue;
        ++sweep.files;
        SCOPED_TRACE(name.toStdString());
        const DocumentText result = reader->read(path);
        // A file that `expectedFailures` does not name must read without any failure.
        const ReadFailure expected = expectedFailures.value(name, ReadFailure::None);
        EXPECT_EQ(static_cast<int>(result.failure), static_cast<int>(expected))
            << result.reason().toStdString();
        if (!result.ok()) {
            EXPECT_FALSE(result.reason().isEmpty());
            continue;
        }
        // The paragraph mark is a carriage return (13); an empty text is the only text allowed
        // without one.
        EXPECT_TRUE(result.text.isEmpty() || result.text.endsWith(QChar(13)));
        // More than one character: a text that is nothing but its final paragraph mark does not
        // count as having text.
        if (result.text.size() > 1)
            ++sweep.withText;
        const QString reference = QString::fromUtf8(
            readWhole(corpus + QStringLiteral("/real-text/") + name + QStringLiteral(".txt")));
        sweep.agreement += compareWords(result.text, reference);
    }
    return sweep;
}

std::optional<QStringList> zipEntryNames(const QByteArray& bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // The last-but-one argument is 0, so libzip does not free the bytes; `bytes` must stay alive
    // until the archive is discarded below, which it does.
    zip_source_t* source
        = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    // The error record is only needed while opening; whether opening failed is read from
    // `archive`.
    zip_error_fini(&error);
    if (!archive) {
        // When opening from a source fails, the caller still holds the source's reference, so it
        // is freed here to avoid a leak.
        zip_source_free(source);
        return std::nullopt;
    }
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // Names are taken as stored and decoded as UTF-8; an entry whose name libzip cannot return
        // is left out rather than added as empty.
        if (const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW))
            names.append(QString::fromUtf8(name));
    }
    // The archive was opened read-only, so it is closed without writing anything back.
    zip_discard(archive);
    return names;
}

void expectCorpusTexts(const QString& corpus, std::initializer_list<CorpusTextCase> cases)
{
    const auto reader = makeBuiltInDocumentReader();
    for (const CorpusTextCase& c : cases) {
        SCOPED_TRACE(c.file);
        const DocumentText result
            = reader->read(corpus + QStringLiteral("/real/") + QString::fromUtf8(c.file));
        // ASSERT returns from the whole function, so a file that fails to read also skips every
        // later case.
        ASSERT_TRUE(result.ok()) << result.reason().toStdString();
        EXPECT_EQ(result.text, QString::fromUtf16(c.text));
    }
}

} // namespace lexomira::test
