// The file chooser of the running program: the desktop's file and folder dialogs over the window.
#pragma once

#include "shell/commands/FileChooser.h"

class QWidget;

namespace lexomira {

class DialogFileChooser : public FileChooser {
public:
    explicit DialogFileChooser(QWidget* parent = nullptr)
        : m_parent(parent)
    {
    }
    void setParent(QWidget* parent) { m_parent = parent; }
    QStringList openFileNames(const QString& title, const QString& filter) override;
    QString saveFileName(const QString& title, const QString& filter) override;
    QString existingDirectory(const QString& title, const QString& startFolder) override;

private:
    QWidget* m_parent;
};

} // namespace lexomira
