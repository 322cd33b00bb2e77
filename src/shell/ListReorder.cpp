/*
 * Filters mouse events on the document list's viewport to run the reorder gesture. A press arms
 * dragging, and the view's pressed signal records the dragged row and shows the drag pointer. Each
 * move while armed swaps the dragged row's path with the hovered row's and follows it. The release
 * disarms the gesture and restores the pointer.
 */
#include "shell/ListReorder.h"

#include "filelist/DocumentListModel.h"
#include "shell/ReportListView.h"
#include "shell/WindowRules.h"
#include "shell/commands/ShellRules.h"

#include <QMouseEvent>
#include <QScreen>
#include <QTableView>

namespace lexomira {

std::optional<int> reorderScrollRow(int screenY, int hoveredRow, int rowCount)
{
    // Example: at screen height 200 with row 4 hovered it returns 3; at 400 with row 4 hovered in
    // a 5-row list there is no row 5, so none.
    if (screenY < 305)
        return hoveredRow > 0 ? std::optional<int>(hoveredRow - 1) : std::nullopt;
    if (screenY >= 365)
        return hoveredRow + 1 < rowCount ? std::optional<int>(hoveredRow + 1) : std::nullopt;
    return std::nullopt;
}

ListReorder::ListReorder(QTableView* view, DocumentListModel* model, const QString& dragIconPath)
    : QObject(view)
    , m_view(view)
    , m_model(model)
    , m_dragImage(pathExists(dragIconPath) ? loadCursorFile(dragIconPath) : std::nullopt)
{
    // Tracking makes moves without a held button arrive too, which pointerMoved reports.
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
    connect(view, &QAbstractItemView::pressed, this, &ListReorder::itemClicked);
}

void ListReorder::itemClicked()
{
    m_view->viewport()->setCursor(m_dragImage ? *m_dragImage : QCursor(Qt::DragMoveCursor));
    const int row = selectedCurrentRow(*m_view);
    // A negative row gives an invalid index, which makes every later step do nothing.
    m_dragged = row >= 0 ? QPersistentModelIndex(m_model->index(row, 0)) : QPersistentModelIndex();
}

bool ListReorder::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_dragging = true;
        break;
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        // Back to the pointer of the window, which also shows the busy pointer of a long command.
        m_view->viewport()->unsetCursor();
        break;
    case QEvent::MouseMove: {
        Q_EMIT pointerMoved();
        if (!m_dragging)
            break;
        const auto* move = static_cast<QMouseEvent*>(event);
        const QScreen* screen = m_view->screen();
        const int top = screen ? screen->geometry().top() : 0;
        // The height is measured from the top of the view's own screen, so reorderScrollRow's
        // thresholds hold on screens placed anywhere on the desktop.
        step(move->position().toPoint(), int(move->globalPosition().y()) - top);
        // The list's own drag selection and edge scrolling would fight the gesture.
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ListReorder::step(const QPoint& at, int screenY)
{
    const QModelIndex hovered = m_view->indexAt(at);
    if (!hovered.isValid() || !m_dragged.isValid())
        return;
    const int from = m_dragged.row();
    const int to = hovered.row();
    const QString text = m_model->path(from);
    // This also covers hovering the dragged row itself, where from equals to.
    if (text == m_model->path(to))
        return;
    // The texts trade places; the entries stay where they are.
    m_model->setPath(from, m_model->path(to));
    m_model->setPath(to, text);
    m_view->setCurrentIndex(m_model->index(to, 0));
    // The persistent index moves to the new row, so the next step swaps from where the text now
    // is.
    m_dragged = QPersistentModelIndex(m_model->index(to, 0));
    if (const std::optional<int> row = reorderScrollRow(screenY, to, m_model->count()))
        m_view->scrollTo(m_model->index(*row, 0));
}

} // namespace lexomira
