// The document list's reorder gesture: after an item click, moving the pointer with a button held carries
// the clicked entry's text along, trading texts with each entry it lands on, and the list scrolls by one
// entry when the pointer is high or low on the screen. Watches the list's viewport.
#pragma once

#include <QCursor>
#include <QObject>
#include <QPersistentModelIndex>

#include <optional>

class QTableView;

namespace lexomira {

class DocumentListModel;

// The row (0-based) to scroll into view after the dragged text reached hoveredRow, by the pointer's
// height on the screen: above 305 pixels the entry before, from 365 the entry after, between them none.
std::optional<int> reorderScrollRow(int screenY, int hoveredRow, int rowCount);

class ListReorder : public QObject {
    Q_OBJECT

public:
    // dragIconPath: the pointer shown from an item click to the button's release; a standard drag
    // pointer when the file is missing.
    ListReorder(QTableView* view, DocumentListModel* model, const QString& dragIconPath);

Q_SIGNALS:
    // Every pointer move over the list, before the reorder step.
    void pointerMoved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void itemClicked();
    void step(const QPoint& at, int screenY);

    QTableView* m_view;
    DocumentListModel* m_model;
    std::optional<QCursor> m_dragImage;
    bool m_dragging = false;
    QPersistentModelIndex m_dragged;
};

} // namespace lexomira
