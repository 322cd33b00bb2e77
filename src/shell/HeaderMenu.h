// The context menu of a list's column headers. Each feature adds its own items to it.
#pragma once

#include <QObject>

class QAction;
class QHeaderView;
class QMenu;

namespace lexomira {

class HeaderMenu : public QObject {
    Q_OBJECT

public:
    // The menu opens on a right click anywhere on the header.
    explicit HeaderMenu(QHeaderView* header);

    // Appends an item; the caller connects it (and makes it checkable when it is a switch).
    QAction* addAction(const QString& text);

private:
    QMenu* m_menu;
};

} // namespace lexomira
