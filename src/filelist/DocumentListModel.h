// The document list: full document paths in the order they will be counted. Duplicates are allowed;
// paths are appended as given, without any check.
#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace lexomira {

class DocumentListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit DocumentListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    void add(const QString& path);
    void add(const QStringList& paths);
    void clear();
    // Replaces the text of one entry.
    void setPath(int row, const QString& path);
    int count() const { return int(m_paths.size()); }
    const QString& path(int row) const { return m_paths[row]; }
    const QStringList& paths() const { return m_paths; }

private:
    QStringList m_paths;
};

// True when at least one entry equals path exactly (whole string, case-sensitive).
bool listContains(const QStringList& list, const QString& path);

} // namespace lexomira
