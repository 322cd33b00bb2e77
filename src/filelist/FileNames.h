// File-name rules of the folder scan: which names are safe, how a wildcard pattern matches, and how a name
// that cannot be shown as it is gets named in a problem.
#pragma once

#include <QByteArray>
#include <QString>

namespace lexomira {

// A folder name the scan does not enter: not valid UTF-8, or a control character (below 32 or 127 to 159).
// A "?" is an ordinary character of a file name here.
bool hasUnsafeCharacters(const QByteArray& name);
bool hasUnsafeCharacters(const QString& name);

// A file name that cannot be listed: not valid UTF-8 or holding a control character.
bool isUnsafeFileName(const QByteArray& name);

// Why hasUnsafeCharacters or isUnsafeFileName refused a name, in words.
QString unsafeNameReason(const QByteArray& name);

// The bytes of a path as text: valid UTF-8 stays as it is, other bytes and control characters become \xNN.
QString describeBytes(const QByteArray& path);

// A file pattern with the folder command's wildcards, matched ignoring case: "*.*" and "*" take every name;
// "*.ext" (no further dot) is matched against the extension, the part after the last dot, so that "*.doc*"
// takes "a.bak.doc" but not "a.doc.bak"; any other pattern is matched against the whole name.
class WildcardPattern {
public:
    explicit WildcardPattern(const QString& pattern);
    bool matches(const QString& name) const;

private:
    enum class Scope { Everything, Extension, WholeName };
    Scope m_scope = Scope::WholeName;
    QString m_folded; // the part matched, case-folded
};

} // namespace lexomira
