// Handing a finished workbook to the user's spreadsheet application, behind a small interface so that
// tests can say whether one is there and record what was opened.
#pragma once

#include <QString>
#include <QStringList>

namespace lexomira {

class UrlOpener;

class SpreadsheetLauncher {
public:
    virtual ~SpreadsheetLauncher() = default;
    // True when an application is registered for .xlsx workbooks.
    virtual bool hasSpreadsheetApplication() = 0;
    // Opens the workbook with that application; false when it could not be handed over.
    virtual bool openWorkbook(const QString& path) = 0;
};

// The desktop's registration of applications (the freedesktop.org desktop entries and MIME caches in the
// application folders) and its URL opener.
class DesktopSpreadsheetLauncher : public SpreadsheetLauncher {
public:
    explicit DesktopSpreadsheetLauncher(UrlOpener& opener)
        : m_opener(opener)
    {
    }
    bool hasSpreadsheetApplication() override;
    bool openWorkbook(const QString& path) override;

    // True when one of the application folders registers an application for mimeType.
    static bool isRegistered(const QString& mimeType, const QStringList& applicationFolders);

private:
    UrlOpener& m_opener;
};

inline constexpr char kWorkbookMimeType[]
    = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

} // namespace lexomira
