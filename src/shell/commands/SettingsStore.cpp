/*
 * Wraps a QSettings INI file and prefixes every name with the "Lexomira/" group, so all values sit
 * in one section and each comes back as text.
 */
#include "shell/commands/SettingsStore.h"

#include <QSettings>
#include <QStandardPaths>

#include <limits>

namespace lexomira {
namespace {

const QString section = QStringLiteral("Lexomira");

QString key(const QString& name)
{
    return section + u'/' + name;
}

} // namespace

SettingsStore::SettingsStore()
    : SettingsStore(defaultFilePath())
{
}

SettingsStore::SettingsStore(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Varnholt.ini");
}

QString SettingsStore::read(const QString& name, const QString& fallback) const
{
    const QVariant value = m_settings->value(key(name));
    // Only a key that was never written gives the fallback.
    if (!value.isValid())
        return fallback;
    // An unquoted value with commas, written by hand, comes back as a list.
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

void SettingsStore::write(const QString& name, const QString& value)
{
    m_settings->setValue(key(name), value);
    // Syncing on each write keeps the file current, so a later std::_Exit, which skips
    // destructors, loses nothing.
    m_settings->sync();
}

qint64 SettingsStore::numericValue(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    qint64 value = 0;
    // Stops at the first non-digit: "  -42 words" gives -42, while "abc" or a lone "+" gives 0.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Stops before a digit that could push the value past the qint64 maximum, so a longer
        // number keeps only its leading digits.
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            break;
        value = value * 10 + (text[i].unicode() - u'0');
    }
    return negative ? -value : value;
}

} // namespace lexomira
