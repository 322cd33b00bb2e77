/*
 * Passes clearing and setting text to the application's clipboard, returning false when
 * QGuiApplication::clipboard() gives none and true otherwise.
 */
#include "shell/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace lexomira {

bool SystemClipboard::tryClear()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->clear();
    return true;
}

bool SystemClipboard::trySetText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    return true;
}

} // namespace lexomira
