// The per-user settings: string values of application "Varnholt", section "Lexomira", kept in an INI file
// in the user's configuration folder. Every write reaches the file at once.
#pragma once

#include <QString>

#include <memory>

class QSettings;

namespace lexomira {

class SettingsStore {
public:
    // The store of this user: Varnholt.ini in the configuration folder ($XDG_CONFIG_HOME or ~/.config).
    SettingsStore();
    // A store kept in the given INI file.
    explicit SettingsStore(const QString& filePath);
    ~SettingsStore();

    static QString defaultFilePath();

    // The stored value of key, or fallback when it is not stored; reading never creates a key.
    QString read(const QString& key, const QString& fallback = {}) const;
    // Stores value under key, replacing any earlier value, and writes the file.
    void write(const QString& key, const QString& value);

    // The numeric value of a stored text: its leading whole number, 0 when it does not begin with one.
    static qint64 numericValue(const QString& text);

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace lexomira
