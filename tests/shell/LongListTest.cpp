// A list far longer than a view can lay out in pixels: 300 million rows, made up as they are asked for.
#include "ShellFakes.h"
#include "results/RowWindowModel.h"
#include "shell/ReportListView.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace lexomira {
namespace {

constexpr int manyRows = 300'000'000;

class MadeUpRows : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : manyRows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        return index.column() == 0 ? QStringLiteral("row %1").arg(index.row()) : QVariant(index.row() % 7);
    }
};

class LongListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureApplication();
        m_list = std::make_unique<ReportListView>();
        m_list->showRowsOf(&m_rows);
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_list->verticalHeader()->hide();
        m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_list->verticalHeader()->setDefaultSectionSize(18);
        m_list->resize(400, 300);
        m_list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_list.get()));
        QApplication::processEvents();
    }

    // The list's row drawn at the top of the view, and at its last whole row.
    int topRow() { return m_list->rowOfListAt(QPoint(5, 2)); }
    int bottomRow() { return m_list->rowOfListAt(QPoint(5, m_list->viewport()->height() - 18 + 2)); }

    // The view's pixels in a row's band hold its text: a band with dark pixels.
    bool drawsText(int listRow)
    {
        const int row = listRow - m_list->rowWindow()->offset();
        const QRect band = m_list->visualRect(m_list->model()->index(row, 0));
        if (!band.isValid() || !m_list->viewport()->rect().contains(band))
            return false;
        const QImage image = m_list->viewport()->grab(band).toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
            }
        }
        return false;
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(m_list.get(), &event);
        QApplication::processEvents(); // the window moves once the key has been handled
    }

    MadeUpRows m_rows;
    std::unique_ptr<ReportListView> m_list;
};

TEST_F(LongListTest, DrawsTheFirstAMiddleAndTheLastRow)
{
    auto* listBar = m_list->findChild<QScrollBar*>(QStringLiteral("WholeListScrollBar"));
    ASSERT_NE(listBar, nullptr);
    EXPECT_TRUE(listBar->isVisible());
    EXPECT_EQ(topRow(), 0);
    EXPECT_TRUE(drawsText(0));
    EXPECT_EQ(m_list->model()->index(0, 0).data().toString(), "row 0");

    // The whole list's bar dragged to the middle.
    listBar->setValue(manyRows / 2);
    QApplication::processEvents();
    EXPECT_EQ(topRow(), manyRows / 2);
    EXPECT_TRUE(drawsText(manyRows / 2));
    EXPECT_EQ(m_list->indexAt(QPoint(5, 2)).data().toString(), QStringLiteral("row %1").arg(manyRows / 2));

    // Ctrl+End, then Home.
    press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(m_list->currentRowOfList(), manyRows - 1);
    EXPECT_EQ(bottomRow(), manyRows - 1);
    EXPECT_TRUE(drawsText(manyRows - 1));
    EXPECT_EQ(listBar->value(), listBar->maximum());
    press(Qt::Key_Home);
    EXPECT_EQ(m_list->currentRowOfList(), 0);
    EXPECT_EQ(topRow(), 0);
    EXPECT_EQ(listBar->value(), 0);
}

TEST_F(LongListTest, KeysPageAndSelectAcrossTheWindow)
{
    const int windowRows = m_list->rowWindow()->windowRows();
    // From just before the end of the first window, Page Down goes on past it.
    m_list->goToRowOfList(windowRows - 3);
    EXPECT_EQ(m_list->currentRowOfList(), windowRows - 3);
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_PageDown);
    EXPECT_GT(m_list->currentRowOfList(), windowRows);
    EXPECT_GT(m_list->rowWindow()->offset(), 0);
    const int current = m_list->currentRowOfList();
    EXPECT_EQ(m_list->selectedRowsOfList().size(), 1);
    EXPECT_EQ(m_list->selectedRowsOfList().front().top(), current);
    press(Qt::Key_Down, Qt::ShiftModifier);
    const QItemSelection two = m_list->selectedRowsOfList();
    ASSERT_EQ(two.size(), 1);
    EXPECT_EQ(two.front().top(), current);
    EXPECT_EQ(two.front().bottom(), current + 1);

    // Ctrl+A selects every row of the list, also after the window has moved.
    press(Qt::Key_A, Qt::ControlModifier);
    auto* listBar = m_list->findChild<QScrollBar*>(QStringLiteral("WholeListScrollBar"));
    listBar->setValue(listBar->maximum());
    QApplication::processEvents();
    QItemSelection all = m_list->selectedRowsOfList();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.front().top(), 0);
    EXPECT_EQ(all.front().bottom(), manyRows - 1);
    press(Qt::Key_End); // a move selects the row it reaches, and that alone
    all = m_list->selectedRowsOfList();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.front().top(), manyRows - 1);
    EXPECT_EQ(all.front().bottom(), manyRows - 1);
}

} // namespace
} // namespace lexomira
