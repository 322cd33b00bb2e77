/*
 * Gives a header view a right-click menu that callers fill through addAction.
 */
#include "shell/HeaderMenu.h"

#include <QHeaderView>
#include <QMenu>

namespace lexomira {

HeaderMenu::HeaderMenu(QHeaderView* header)
    : QObject(header)
    , m_menu(new QMenu(header))
{
    m_menu->setObjectName(QStringLiteral("HeaderMenu"));
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // The header reports the click in its viewport's coordinates, hence the mapping; with the menu
    // as context, the connection ends when the menu is destroyed.
    connect(header, &QWidget::customContextMenuRequested, m_menu,
        [this, header](const QPoint& at) { m_menu->popup(header->viewport()->mapToGlobal(at)); });
}

QAction* HeaderMenu::addAction(const QString& text)
{
    return m_menu->addAction(text);
}

} // namespace lexomira
