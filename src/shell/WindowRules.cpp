#include "shell/WindowRules.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

namespace lexomira {

QString SetShortTitle(const QString& title)
{
    QString t = title;
    do {
        const qsizetype blank = t.lastIndexOf(u' ');
        if (blank < 0)
            break;
        t.truncate(blank);
    } while (t.size() > 40);
    return t;
}

bool PathExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.lastModified().isValid();
}

std::optional<QCursor> loadCursorFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // ICONDIR (6 bytes), then the first ICONDIRENTRY; in a cursor file its planes and bit count fields
    // hold the hot spot.
    const QByteArray head = file.read(22);
    if (head.size() < 22)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const uchar*>(head.constData());
    const quint16 type = qFromLittleEndian<quint16>(bytes + 2);
    int hotX = -1, hotY = -1;
    if (type == 2) {
        hotX = qFromLittleEndian<quint16>(bytes + 10);
        hotY = qFromLittleEndian<quint16>(bytes + 12);
    }
    file.seek(0);
    QImageReader reader(&file, "ico");
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (hotX >= image.width() || hotY >= image.height())
        hotX = hotY = -1;
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

}  // namespace lexomira
