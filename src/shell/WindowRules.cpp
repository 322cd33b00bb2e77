#include "shell/WindowRules.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

namespace lexomira {

std::optional<QCursor> loadCursorFile(const QString& path)
{
    QFile file(path);
    // A pointer image is a few kilobytes; anything far larger is not one.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024)
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // ICONDIR (6 bytes) and the first ICONDIRENTRY (16 bytes); type 2 marks a cursor, whose entry holds the
    // hot spot where an icon has its planes and bit count. The image data is the same as an icon's.
    if (bytes.size() < 22)
        return std::nullopt;
    const auto* head = reinterpret_cast<const uchar*>(bytes.constData());
    int hotX = -1, hotY = -1;
    if (qFromLittleEndian<quint16>(head + 2) == 2) {
        hotX = qFromLittleEndian<quint16>(head + 10);
        hotY = qFromLittleEndian<quint16>(head + 12);
        bytes[2] = 1;
        bytes[10] = bytes[11] = bytes[12] = bytes[13] = 0;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (hotX >= image.width() || hotY >= image.height())
        hotX = hotY = -1;
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

} // namespace lexomira
