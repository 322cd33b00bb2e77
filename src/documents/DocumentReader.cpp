/*
 * Turns a failure into a short phrase, with the detail appended after ": " when there is one.
 */
#include "documents/DocumentReader.h"

namespace lexomira {

QString DocumentText::reason() const
{
    QString kind;
    switch (failure) {
    // A success gives an empty reason even when detail is set.
    case ReadFailure::None:
        return {};
    case ReadFailure::NotFound:
        kind = QStringLiteral("not found");
        break;
    case ReadFailure::Unreadable:
        kind = QStringLiteral("cannot be read");
        break;
    case ReadFailure::UnsupportedFormat:
        kind = QStringLiteral("unsupported format");
        break;
    case ReadFailure::PasswordProtected:
        kind = QStringLiteral("password-protected");
        break;
    case ReadFailure::Damaged:
        kind = QStringLiteral("damaged");
        break;
    }
    // Unreadable with detail "Permission denied" gives "cannot be read: Permission denied".
    return detail.isEmpty() ? kind : kind + QStringLiteral(": ") + detail;
}

} // namespace lexomira
