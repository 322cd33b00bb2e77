// Lets GoogleTest show Qt strings and string lists as text in failure messages.
#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << "{";
    for (qsizetype i = 0; i < list.size(); ++i) {
        *out << (i ? ",\n  " : "\n  ");
        PrintTo(list[i], out);
    }
    *out << " }";
}
QT_END_NAMESPACE
