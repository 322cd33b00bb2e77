// Name rules of the folder scan: unsafe names, wildcard patterns, owner and lock files, separator clean-up.
#include "filelist/FileNames.h"
#include "filelist/FolderScan.h"

#include <gtest/gtest.h>

#include "QtPrinting.h"

using namespace lexomira;

namespace {

// One row checked against the folder rule, the file rule and the reason text; an empty reason
// means the name is accepted.
struct NameCase {
    const char* rule;
    QByteArray name;
    bool unsafeFolder; // hasUnsafeCharacters
    bool unsafeFile; // isUnsafeFileName
    const char* reason;
};

class UnsafeNames : public testing::TestWithParam<NameCase> { };

// All three functions see the same bytes, so a row pins down whether the folder and file rules
// agree and which message explains a rejection.
TEST_P(UnsafeNames, FolderAndFileRules)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(hasUnsafeCharacters(c.name), c.unsafeFolder);
    EXPECT_EQ(isUnsafeFileName(c.name), c.unsafeFile);
    EXPECT_EQ(unsafeNameReason(c.name), QString::fromUtf8(c.reason));
}

// Invalid UTF-8 forms (stray single bytes, cut-off sequences, overlong forms, encoded surrogates
// and values above the Unicode range) are rejected with one message, and C0, DEL and C1 controls
// with another. The no-break space U+00A0 and "?" pass. The lambda turns each rule into the test
// name.
INSTANTIATE_TEST_SUITE_P(FileNames, UnsafeNames,
    testing::Values(NameCase { "plain", "Reports 2023", false, false, "" },
        NameCase { "accents_and_cjk", "Vertr\xc3\xa4ge \xe6\x97\xa5\xe6\x9c\xac", false, false, "" },
        NameCase { "four_byte_emoji", "notes \xf0\x9f\x93\x9d", false, false, "" },
        NameCase { "latin1_byte", "Vertr\xe4ge", true, true, "the name is not valid UTF-8" },
        NameCase { "truncated_sequence", "abc\xe6\x97", true, true, "the name is not valid UTF-8" },
        NameCase { "overlong_slash", "a\xc0\xaf", true, true, "the name is not valid UTF-8" },
        NameCase { "encoded_surrogate", "a\xed\xa0\x80", true, true, "the name is not valid UTF-8" },
        NameCase { "above_unicode", "a\xf4\x90\x80\x80", true, true, "the name is not valid UTF-8" },
        NameCase { "tab", "a\tb", true, true, "the name holds a control character" },
        NameCase { "delete", "a\x7f", true, true, "the name holds a control character" },
        NameCase { "c1_control_u0085", "a\xc2\x85", true, true, "the name holds a control character" },
        NameCase { "u00a0_is_fine", "a\xc2\xa0z", false, false, "" },
        NameCase { "question_mark_is_ordinary", "Why?", false, false, "" }),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.rule); });

// The QString overloads apply the same rules to text that is already decoded.
TEST(FileNames, QStringNamesThatCannotRoundTripAreUnsafe)
{
    EXPECT_FALSE(hasUnsafeCharacters(QStringLiteral("Übersicht")));
    EXPECT_TRUE(hasUnsafeCharacters(QString(QChar(0xD800)))); // a lone surrogate has no file-name bytes
    // U+0085 is caught here as well, so a C1 control is rejected whether it arrives as bytes or as
    // text.
    EXPECT_TRUE(hasUnsafeCharacters(QStringLiteral("a\u0085b")));
}

// Bytes that are invalid UTF-8 or control characters come out as "\x" plus two upper-case hex
// digits, and everything else is shown decoded.
TEST(FileNames, DescribeBytesEscapesWhatCannotBeShown)
{
    EXPECT_EQ(describeBytes("dir/Vertr\xe4ge\x01.doc"), QStringLiteral("dir/Vertr\\xE4ge\\x01.doc"));
    // A valid two-byte sequence is shown as its character, not escaped.
    EXPECT_EQ(describeBytes("\xc3\xbc/ok"), QStringLiteral("ü/ok"));
}

struct PatternCase {
    const char* rule;
    const char* pattern;
    const char* name;
    bool matches;
};

class Wildcards : public testing::TestWithParam<PatternCase> { };

// A fresh WildcardPattern is built for each row, so no state carries over between cases.
TEST_P(Wildcards, Match)
{
    const PatternCase& c = GetParam();
    EXPECT_EQ(WildcardPattern(QString::fromUtf8(c.pattern)).matches(QString::fromUtf8(c.name)), c.matches);
}

// Matching ignores case, non-ASCII letters included. "?" stands for exactly one character, so
// "report12.doc" misses. "*.*" also takes names without a dot. "a.doc.bak" is rejected while
// "a.bak.doc" matches, so text after ".doc" in the pattern's trailing star does not reach past
// another dot.
INSTANTIATE_TEST_SUITE_P(FileNames, Wildcards,
    testing::Values(PatternCase { "doc", "*.doc*", "a.doc", true },
        PatternCase { "docx", "*.doc*", "b.docx", true }, PatternCase { "docm", "*.doc*", "c.docm", true },
        PatternCase { "upper_case", "*.doc*", "e.DOC", true },
        PatternCase { "mixed_case", "*.doc*", "e.DocX", true },
        PatternCase { "txt", "*.doc*", "c.txt", false },
        PatternCase { "doc_then_bak", "*.doc*", "a.doc.bak", false },
        PatternCase { "bak_then_doc", "*.doc*", "a.bak.doc", true },
        PatternCase { "no_dot", "*.doc*", "doc", false }, PatternCase { "dot_name", "*.doc*", ".docx", true },
        PatternCase { "extension_prefix_only", "*.doc*", "a.xdoc", false },
        PatternCase { "everything", "*.*", "README", true },
        PatternCase { "everything_dotted", "*.*", "a.b.c", true },
        PatternCase { "exact_extension", "*.doc", "a.docx", false },
        PatternCase { "whole_name", "report?.doc", "REPORT1.DOC", true },
        PatternCase { "whole_name_miss", "report?.doc", "report12.doc", false },
        PatternCase { "non_ascii_case", "*.döc", "Ä.DÖC", true }),
    [](const testing::TestParamInfo<PatternCase>& info) { return std::string(info.param.rule); });

// Rejected forms: a leading "~$" or "~", a ".~lock." name closed by "#", and a leading "._". A
// tilde, dot or "._" anywhere but the start leaves an ordinary name.
TEST(FileNames, OwnerLockAndAppleDoubleFilesAreNeverDocuments)
{
    EXPECT_TRUE(isNeverADocument(QStringLiteral("~$report.docx")));
    EXPECT_TRUE(isNeverADocument(QStringLiteral("~WRL0001.tmp")));
    EXPECT_TRUE(isNeverADocument(QStringLiteral(".~lock.report.docx#")));
    EXPECT_FALSE(isNeverADocument(QStringLiteral(".~lock.report.docx"))); // no closing '#': an ordinary name
    EXPECT_FALSE(isNeverADocument(QStringLiteral("report~1.docx")));
    EXPECT_FALSE(isNeverADocument(QStringLiteral(".hidden.docx")));
    EXPECT_TRUE(isNeverADocument(QStringLiteral("._report.docx")));
    EXPECT_FALSE(isNeverADocument(QStringLiteral("_report.docx")));
    EXPECT_FALSE(isNeverADocument(QStringLiteral("a._report.docx")));
}

// Each adjacent pair of slashes becomes one in a single left-to-right pass, so a run of n slashes
// ends as about n/2 rounded up.
TEST(FileNames, CollapseBackslashesHalvesEachPairOnce)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        { "/home/ann/a.doc", "/home/ann/a.doc" },
        { "docs//a.doc", "docs/a.doc" },
        { "docs///a.doc", "docs//a.doc" }, // one pass: a run of three becomes two
        { "docs////a.doc", "docs//a.doc" }, // a run of four becomes two
        { "//a.doc", "/a.doc" }, // the root joined with a name
        { "", "" },
    };
    // The input is streamed into the failure message so a failing row names itself.
    for (const auto& c : cases)
        EXPECT_EQ(collapseBackslashes(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

} // namespace
