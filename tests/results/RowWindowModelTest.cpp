#include "results/RowWindowModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace lexomira {
namespace {

// Rows named by a number, which stays with the row as rows come and go.
class NumberedRows : public QAbstractTableModel {
public:
    explicit NumberedRows(int rows)
    {
        for (int row = 0; row < rows; ++row)
            m_rows.append(row);
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(m_rows[index.row()] * 10 + index.column()) : QVariant();
    }
    void append(int count)
    {
        beginInsertRows({}, rowCount(), rowCount() + count - 1);
        for (int i = 0; i < count; ++i)
            m_rows.append(m_next++);
        endInsertRows();
    }
    bool removeRows(int row, int count, const QModelIndex& = {}) override
    {
        beginRemoveRows({}, row, row + count - 1);
        m_rows.remove(row, count);
        endRemoveRows();
        return true;
    }
    void reset(int rows)
    {
        beginResetModel();
        *this = NumberedRows(rows);
        endResetModel();
    }

private:
    NumberedRows& operator=(const NumberedRows& other)
    {
        m_rows = other.m_rows;
        return *this;
    }
    QList<int> m_rows;
    int m_next = 1000;
};

// The numbers of the rows the window shows, first and last.
std::pair<int, int> shownNumbers(const RowWindowModel& window)
{
    const int last = window.rowCount() - 1;
    return { window.index(0, 0).data().toInt() / 10, window.index(last, 0).data().toInt() / 10 };
}

TEST(RowWindowModel, ShowsAWindowOfTheListThatMovesWithinIt)
{
    NumberedRows rows(25);
    RowWindowModel window(rows);
    QAbstractItemModelTester tester(&window, QAbstractItemModelTester::FailureReportingMode::Fatal);
    window.setWindowRows(10);
    EXPECT_TRUE(window.isWindowed());
    EXPECT_EQ(window.rowCount(), 10);
    EXPECT_EQ(shownNumbers(window), std::pair(0, 9));
    EXPECT_EQ(window.index(3, 1).data().toInt(), 31);

    // Moves are kept within the list.
    QSignalSpy moved(&window, &RowWindowModel::windowMoved);
    for (const auto& [asked, offset] :
        { std::pair(7, 7), std::pair(40, 15), std::pair(-3, 0), std::pair(15, 15) }) {
        window.setOffset(asked);
        EXPECT_EQ(window.offset(), offset) << asked;
        EXPECT_EQ(shownNumbers(window), std::pair(offset, offset + 9)) << asked;
        EXPECT_EQ(window.sourceRow(2), offset + 2);
    }
    EXPECT_EQ(moved.count(), 4);

    // Rows appended after a full window change nothing shown; removals keep the window within the list.
    rows.append(5);
    EXPECT_EQ(window.totalRows(), 30);
    EXPECT_EQ(shownNumbers(window), std::pair(15, 24));
    rows.removeRows(0, 22);
    EXPECT_EQ(window.offset(), 0);
    EXPECT_EQ(window.rowCount(), 8);
    EXPECT_FALSE(window.isWindowed());

    // A short list passes through; rows appended fill the window, then stop there.
    rows.append(1);
    EXPECT_EQ(window.rowCount(), 9);
    rows.append(4);
    EXPECT_EQ(window.rowCount(), 10);
    EXPECT_EQ(window.index(9, 0).data().toInt() / 10, 1006);
    rows.reset(3);
    EXPECT_EQ(window.rowCount(), 3);
    EXPECT_EQ(window.offset(), 0);
}

} // namespace
} // namespace lexomira
