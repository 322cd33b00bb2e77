/*
 * Extends the file dialog so that names typed into its name field open even when the filter hides
 * them from the listing. accept reads the field and typedPaths splits and resolves it; when every
 * path is an existing file, they are kept in m_typed and the dialog closes. chosenFiles then
 * returns m_typed in preference to the dialog's own selection, and getOpenFileNames runs these
 * steps for one modal run.
 */
#include "shell/OpenFilesDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

namespace lexomira {
namespace {

QString resolved(const QString& name, const QString& directory)
{
    // Only "~" alone or "~/..." is expanded; "~/notes.txt" gives the home path followed by
    // "/notes.txt".
    if (name == u'~' || name.startsWith(QStringLiteral("~/")))
        return QDir::homePath() + name.mid(1);
    if (QDir::isAbsolutePath(name))
        return name;
    // Relative names are joined to the given folder: "a.rtf" in "/docs" gives "/docs/a.rtf".
    return QDir(directory).filePath(name);
}

} // namespace

OpenFilesDialog::OpenFilesDialog(QWidget* parent, const QString& title, const QString& filter)
    : QFileDialog(parent, title, QString(), filter)
{
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
}

QStringList OpenFilesDialog::getOpenFileNames(QWidget* parent, const QString& title, const QString& filter)
{
    OpenFilesDialog dialog(parent, title, filter);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosenFiles();
}

QStringList OpenFilesDialog::typedPaths(const QString& text, const QString& directory)
{
    QStringList names;
    if (!text.contains(u'"')) {
        names.append(text);
    } else {
        // "a" "b" "c": every second piece between the quotes is a name.
        const QStringList pieces = text.split(u'"');
        // '"a.docx" "b.rtf"' splits into "", "a.docx", " ", "b.rtf" and "", so the names sit at
        // indices 1 and 3.
        for (qsizetype i = 1; i < pieces.size(); i += 2)
            names.append(pieces[i]);
    }
    QStringList paths;
    for (const QString& name : names) {
        // Blank names, such as an empty field or the space between quotes, give no path.
        if (!name.trimmed().isEmpty())
            paths.append(resolved(name, directory));
    }
    return paths;
}

QStringList OpenFilesDialog::chosenFiles() const
{
    return m_typed.isEmpty() ? selectedFiles() : m_typed;
}

void OpenFilesDialog::accept()
{
    // The built-in dialog takes only the names its filtered listing shows; the name field is what the
    // user asked for.
    const auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // If no child has this name, typed stays empty and the built-in accept runs.
    const QStringList typed = field ? typedPaths(field->text(), directory().absolutePath()) : QStringList();
    // A single folder goes to the built-in accept, which opens that folder.
    if (typed.isEmpty() || (typed.size() == 1 && QFileInfo(typed.front()).isDir())) {
        QFileDialog::accept(); // nothing typed, or a folder to go into
        return;
    }
    for (const QString& path : typed) {
        // One missing file stops the whole accept; the dialog stays open and nothing is kept.
        if (!QFileInfo(path).isFile()) {
            QMessageBox::warning(this, windowTitle(),
                tr("%1\nFile not found.\nPlease verify the correct file name was given.")
                    .arg(QFileInfo(path).fileName()));
            return;
        }
    }
    m_typed = typed;
    // QDialog::accept, not QFileDialog::accept, so the built-in check against the filtered listing
    // is skipped.
    QDialog::accept();
}

} // namespace lexomira
