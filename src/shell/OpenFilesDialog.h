// The open dialog of the add-files command. Names typed into its name field are taken as typed, also
// when the chosen filter hides them from the listing: '"a.docx" "b.rtf"' gives both files.
#pragma once

#include <QFileDialog>

namespace lexomira {

class OpenFilesDialog : public QFileDialog {
    Q_OBJECT

public:
    OpenFilesDialog(QWidget* parent, const QString& title, const QString& filter);

    // Runs the dialog; the full paths chosen, or an empty list when cancelled.
    static QStringList getOpenFileNames(QWidget* parent, const QString& title, const QString& filter);

    // The paths named by the text of the name field: one name, or several each in double quotes;
    // relative names are taken in directory, "~" is the home folder.
    static QStringList typedPaths(const QString& text, const QString& directory);

    QStringList chosenFiles() const;

public Q_SLOTS:
    void accept() override;

private:
    QStringList m_typed;
};

} // namespace lexomira
