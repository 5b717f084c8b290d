#pragma once

// An item's backup as a tree for an item view: folders and files with their size and time, now or as they
// were at a moment, each folder listed only when it is opened, so that a backup of hundreds of thousands of
// files shows at once. Entries carry a check box: what is checked (with everything below it) is what a
// restore takes.

#include "restore/BackupFolderListing.h"

#include <QAbstractItemModel>
#include <QDateTime>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class BackupPlace;

class BackupTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column
    {
        NameColumn,
        SizeColumn,
        ModifiedColumn,
        ColumnCount,
    };

    explicit BackupTreeModel(QObject *parent = nullptr);
    ~BackupTreeModel() override;

    // Shows this backup (none: nothing), now or as it was at the moment; the top folder is listed at once.
    void show(const BackupPlace *place, const std::optional<QDateTime> &asOf);
    const std::optional<QDateTime> &asOf() const { return m_asOf; }
    // Why the last folder listed could not be read; empty when it could.
    const QString &error() const { return m_error; }

    // The relative path of an entry ("" for the top).
    std::string relativePath(const QModelIndex &index) const;
    // The entry at relative, listing the folders on the way; invalid when there is none.
    QModelIndex find(std::string_view relative);
    // The checked entries, none below another, in tree order.
    std::vector<std::string> checkedPaths() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    struct Node
    {
        BackupEntry entry;
        Node *parent = nullptr;
        int row = 0;
        bool listed = false;
        bool checked = false;
        std::vector<std::unique_ptr<Node>> children;
    };

    Node *nodeOf(const QModelIndex &index) const;
    std::string pathOf(const Node *node) const;
    bool underChecked(const Node *node) const;
    void list(Node *node, const QModelIndex &index);
    void collectChecked(const Node *node, std::vector<std::string> &paths) const;

    std::unique_ptr<BackupPlace> m_place;
    std::optional<QDateTime> m_asOf;
    Node m_root;
    QString m_error;
};
