/*
 * Checks raw file names byte by byte for invalid UTF-8 and control characters, shows unsafe bytes
 * as \xNN in messages, recognises trash folders and companion files, collapses doubled separators
 * and matches wildcard patterns ignoring case. Every name check goes through firstFault, which
 * walks the name with decodeUtf8, so the yes-or-no tests and the reason text always agree.
 * WildcardPattern chooses its scope once, when it is built; matches then folds the name and runs
 * globMatch.
 */
#include "filelist/FileNames.h"

#include "text/Utf8.h"

#include <QFile>

namespace lexomira {

namespace {

enum class NameFault { None, NotUtf8, Control };

// Decodes one UTF-8 sequence at i (advancing i); false for a byte that starts no valid sequence, in
// which case i moves on by one.
bool decodeUtf8(const QByteArray& bytes, qsizetype& i, char32_t& codePoint)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + i;
    const auto* end = reinterpret_cast<const unsigned char*>(bytes.constData()) + bytes.size();
    const int length = utf8::sequenceLength(p, end);
    if (length <= 0) {
        ++i;
        return false;
    }
    codePoint = utf8::codePoint(p, length);
    i += length;
    return true;
}

bool isControl(char32_t c)
{
    // This covers the C0 controls below 32, DEL (127) and the C1 range 128 to 159, so U+0085 is
    // refused even though it is valid UTF-8.
    return c < 32 || (c >= 127 && c <= 159);
}

NameFault firstFault(const QByteArray& name)
{
    // The walk stops at the first bad sequence or control character, so a name holding both
    // reports whichever comes first.
    for (qsizetype i = 0; i < name.size();) {
        char32_t c = 0;
        if (!decodeUtf8(name, i, c))
            return NameFault::NotUtf8;
        if (isControl(c))
            return NameFault::Control;
    }
    return NameFault::None;
}

bool globMatch(QStringView pattern, QStringView text)
{
    // This is a greedy match that remembers only the last '*': on a mismatch it retries with that
    // star taking one more character. For "doc*" against "docx", three letters match, '*' records
    // t=3, and "x" meets the end of the pattern, so the star takes it. t then reaches 4, the
    // trailing '*' is skipped and the result is true. Nothing is folded here; callers fold both
    // sides.
    qsizetype p = 0, t = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starT = t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

QString collapsePairs(QStringView text, QChar separator)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        result.append(text[i]);
        if (text[i] == separator && i + 1 < text.size() && text[i + 1] == separator)
            ++i;
    }
    return result;
}

} // namespace

bool hasUnsafeCharacters(const QByteArray& name)
{
    return firstFault(name) != NameFault::None;
}

bool hasUnsafeCharacters(const QString& name)
{
    const QByteArray bytes = QFile::encodeName(name);
    // A name that the local encoding cannot round-trip is unsafe, and so is one whose encoded
    // bytes fail the byte checks.
    return QFile::decodeName(bytes) != name || hasUnsafeCharacters(bytes);
}

bool isUnsafeFileName(const QByteArray& name)
{
    return firstFault(name) != NameFault::None;
}

QString unsafeNameReason(const QByteArray& name)
{
    switch (firstFault(name)) {
    case NameFault::NotUtf8:
        return QStringLiteral("the name is not valid UTF-8");
    case NameFault::Control:
        return QStringLiteral("the name holds a control character");
    case NameFault::None:
        break;
    }
    return QString();
}

QString describeBytes(const QByteArray& path)
{
    QString text;
    for (qsizetype i = 0; i < path.size();) {
        const qsizetype start = i;
        char32_t c = 0;
        if (decodeUtf8(path, i, c) && !isControl(c)) {
            text.append(QString::fromUtf8(path.constData() + start, i - start));
        } else {
            // An invalid byte advances i by one, so each such byte is shown alone. A control
            // character shows every byte of its sequence, for example a newline as "\x0A".
            for (qsizetype k = start; k < i; ++k)
                text.append(QStringLiteral("\\x")
                    + QString::number(static_cast<unsigned char>(path[k]), 16)
                          .toUpper()
                          .rightJustified(2, u'0'));
        }
    }
    return text;
}

bool isTrashFolder(const QByteArray& parent, const QByteArray& name)
{
    // A drive's trash: ".Trash" shared by all users, ".Trash-UID" of one user.
    if (name == ".Trash")
        return true;
    // ".Trash-" alone is not a trash folder: at least one character must follow, and all of them
    // must be digits.
    if (name.startsWith(".Trash-") && name.size() > 7) {
        bool digits = true;
        for (qsizetype i = 7; i < name.size() && digits; ++i)
            digits = name[i] >= '0' && name[i] <= '9';
        if (digits)
            return true;
    }
    // A Windows drive mounted here keeps its recycle bins and restore points under these names, in any case.
    for (const char* windowsFolder : { "$RECYCLE.BIN", "RECYCLER", "System Volume Information" }) {
        if (name.compare(windowsFolder, Qt::CaseInsensitive) == 0)
            return true;
    }
    // The home trash: $XDG_DATA_HOME/Trash, by default ~/.local/share/Trash.
    if (name != "Trash")
        return false;
    if (parent.endsWith("/.local/share/"))
        return true;
    QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        return false;
    // Trailing slashes are dropped, but "/" itself is kept. For that root, dataHome + '/' would be
    // "//", hence the separate test.
    while (dataHome.size() > 1 && dataHome.endsWith('/'))
        dataHome.chop(1);
    return parent == dataHome + '/' || (dataHome == "/" && parent == "/");
}

bool isNeverADocument(const QString& name)
{
    return name.startsWith(u'~') || name.startsWith(u"._")
        || (name.startsWith(u".~lock.") && name.endsWith(u'#'));
}

QString collapseBackslashes(const QString& path)
{
#ifdef Q_OS_WIN
    // A leading run of backslashes is a network path: it keeps exactly two.
    if (path.startsWith(u'\\')) {
        qsizetype k = 1;
        while (k < path.size() && path[k] == u'\\')
            ++k;
        return QStringLiteral("\\\\") + collapsePairs(QStringView(path).mid(k), u'\\');
    }
    return collapsePairs(path, u'\\');
#else
    return collapsePairs(path, u'/');
#endif
}

WildcardPattern::WildcardPattern(const QString& pattern)
{
    if (pattern == u"*.*" || pattern == u"*") {
        m_scope = Scope::Everything;
    } else if (pattern.startsWith(u"*.") && !pattern.mid(2).contains(u'.')) {
        m_scope = Scope::Extension;
        m_folded = pattern.mid(2).toCaseFolded();
    } else {
        m_folded = pattern.toCaseFolded();
    }
}

bool WildcardPattern::matches(const QString& name) const
{
    switch (m_scope) {
    case Scope::Everything:
        return true;
    case Scope::Extension: {
        const qsizetype dot = name.lastIndexOf(u'.');
        // A name without a dot never matches. ".doc" has an empty base and the extension "doc".
        return dot >= 0 && globMatch(m_folded, name.mid(dot + 1).toCaseFolded());
    }
    case Scope::WholeName:
        break;
    }
    return globMatch(m_folded, name.toCaseFolded());
}

} // namespace lexomira
