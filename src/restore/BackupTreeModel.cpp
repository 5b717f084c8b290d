/*
 * Shows a BackupPlace's backup as a Qt tree model that fills itself folder by folder. show copies
 * the place, empties the tree and lists the top folder. Each folder node is listed once through
 * listBackupFolder, either when a view asks through fetchMore or when find walks a path. Nodes own
 * their children through unique_ptr, each index's internal pointer is the node it shows, and the
 * invisible root m_root stands for the invalid index. Check state lives in the nodes: a checked
 * node stands for everything beneath it, whose own checks are cleared and locked, and checkedPaths
 * gathers only the topmost checked nodes.
 */
#include "restore/BackupTreeModel.h"

#include "platform/FileRoutines.h"
#include "platform/VisibleText.h"
#include "engine/NativePaths.h"
#include "restore/BackupPlace.h"
#include "restore/RestoreMoment.h"

BackupTreeModel::BackupTreeModel(QObject *parent) : QAbstractItemModel(parent)
{
    // The root counts as a folder so that canFetchMore and hasChildren let the top level be
    // listed.
    m_root.entry.folder = true;
}

BackupTreeModel::~BackupTreeModel() = default;

void BackupTreeModel::show(const BackupPlace *place, const std::optional<QDateTime> &asOf)
{
    beginResetModel();
    // The place is copied, so the caller's object need not outlive the model; a null place leaves
    // m_place empty, and canFetchMore then refuses every listing.
    m_place = place ? std::make_unique<BackupPlace>(*place) : nullptr;
    m_asOf = asOf;
    // Clearing the children inside the reset frees every node, and the reset tells views that no
    // index from before still points anywhere.
    m_root.children.clear();
    m_root.listed = false;
    m_error.clear();
    endResetModel();
    // The top is listed after the reset ends, so its rows reach views as ordinary insertions under
    // the root.
    if (m_place)
        list(&m_root, QModelIndex());
}

BackupTreeModel::Node *BackupTreeModel::nodeOf(const QModelIndex &index) const
{
    // The invalid index is the root; the const_cast lets const methods such as index and data hand
    // the root out like any other node.
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : const_cast<Node *>(&m_root);
}

std::string BackupTreeModel::pathOf(const Node *node) const
{
    // The root has no parent and yields "", so the walk up stops there; for "b" in "a" under the
    // root the result is "a/b", names joined as stored.
    if (!node->parent)
        return {};
    const std::string above = pathOf(node->parent);
    return above.empty() ? node->entry.name : above + '/' + node->entry.name;
}

std::string BackupTreeModel::relativePath(const QModelIndex &index) const
{
    return pathOf(nodeOf(index));
}

bool BackupTreeModel::underChecked(const Node *node) const
{
    // Only the node's ancestors are looked at, not the node itself, so a checked folder keeps its
    // own check box while everything below it is locked.
    for (const Node *above = node->parent; above; above = above->parent) {
        if (above->checked)
            return true;
    }
    return false;
}

void BackupTreeModel::list(Node *node, const QModelIndex &index)
{
    // The folder is marked listed before it is read, so a folder that cannot be read or is empty
    // is not tried again and hasChildren then shows it without children; on failure m_error keeps
    // listBackupFolder's reason.
    node->listed = true;
    std::vector<BackupEntry> entries;
    if (!listBackupFolder(*m_place, pathOf(node), m_asOf, entries, m_error) || entries.empty())
        return;
    m_error.clear();
    // Reaching here means entries is not empty, so the last row, entries.size() - 1, is at least
    // 0; each child's row is its place in the vector.
    beginInsertRows(index, 0, static_cast<int>(entries.size()) - 1);
    for (BackupEntry &entry : entries) {
        auto child = std::make_unique<Node>();
        child->entry = std::move(entry);
        child->parent = node;
        child->row = static_cast<int>(node->children.size());
        node->children.push_back(std::move(child));
    }
    endInsertRows();
}

QModelIndex BackupTreeModel::find(std::string_view relative)
{
    // Starting at the invalid index means "" gives the root's index, which is also what a path
    // that is not found gives.
    QModelIndex at;
    while (!relative.empty()) {
        const std::size_t slash = relative.find('/');
        const std::string_view name = relative.substr(0, slash);
        // "a/b/c" is taken as "a", then "b", then "c"; a trailing slash ends the walk, while an
        // empty name between two slashes matches no child and gives the invalid index.
        relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
        if (canFetchMore(at))
            fetchMore(at);
        const Node *node = nodeOf(at);
        const auto found = std::find_if(node->children.begin(), node->children.end(),
                                        [&](const std::unique_ptr<Node> &child) { return child->entry.name == name; });
        if (found == node->children.end())
            return {};
        at = index((*found)->row, NameColumn, at);
    }
    return at;
}

void BackupTreeModel::collectChecked(const Node *node, std::vector<std::string> &paths) const
{
    // A checked node is taken whole and not descended into, so no path returned lies below
    // another; the order follows each folder's children vector.
    for (const auto &child : node->children) {
        if (child->checked)
            paths.push_back(pathOf(child.get()));
        else
            collectChecked(child.get(), paths);
    }
}

std::vector<std::string> BackupTreeModel::checkedPaths() const
{
    std::vector<std::string> paths;
    collectChecked(&m_root, paths);
    return paths;
}

QModelIndex BackupTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *node = nodeOf(parent);
    // Rows and columns outside what the parent holds give the invalid index, as Qt asks of index.
    if (row < 0 || column < 0 || column >= ColumnCount || row >= static_cast<int>(node->children.size()))
        return {};
    return createIndex(row, column, node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex BackupTreeModel::parent(const QModelIndex &child) const
{
    const Node *node = nodeOf(child);
    // Children of the root have the invalid index as their parent, which is how Qt marks top-level
    // rows.
    if (!child.isValid() || !node->parent || node->parent == &m_root)
        return {};
    // A parent's index is always in the name column, since rows hang beneath the first column.
    return createIndex(node->parent->row, NameColumn, node->parent);
}

int BackupTreeModel::rowCount(const QModelIndex &parent) const
{
    // Only the name column has rows beneath it; the other columns report none.
    if (parent.isValid() && parent.column() != NameColumn)
        return 0;
    return static_cast<int>(nodeOf(parent)->children.size());
}

int BackupTreeModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant BackupTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Node *node = nodeOf(index);
    const BackupEntry &entry = node->entry;
    if (role == Qt::CheckStateRole && index.column() == NameColumn)
        return node->checked || underChecked(node) ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case NameColumn:
        // Display and tooltip show the same text: the stored name decoded, then made visible.
        return visibleText(decodeRelative(entry.name));
    case SizeColumn:
        // Folders show no size.
        return entry.folder ? QString() : sizeToText(entry.size);
    case ModifiedColumn:
        return restoreMomentText(entry.modified);
    default:
        return {};
    }
}

bool BackupTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Node *node = nodeOf(index);
    // Nodes below a checked folder refuse the change, matching flags, which withholds
    // ItemIsUserCheckable from them.
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != NameColumn || underChecked(node))
        return false;
    // Any value but Qt::Checked unchecks, Qt::PartiallyChecked included.
    node->checked = value.toInt() == Qt::Checked;
    // What lies below shows the folder's check; its own checks give way to it.
    const auto clearBelow = [](auto &&self, Node *folder) -> void {
        for (const auto &child : folder->children) {
            child->checked = false;
            self(self, child.get());
        }
    };
    // The lambda passes itself along because a lambda cannot name itself; only listed folders have
    // children to clear.
    clearBelow(clearBelow, node);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    // The direct children are signalled as one range, rows 0 to size - 1 under the changed index.
    if (!node->children.empty())
        emit dataChanged(this->index(0, NameColumn, index),
                         this->index(static_cast<int>(node->children.size()) - 1, NameColumn, index),
                         {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags BackupTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the name column carries a check box, and not below a checked folder.
    if (index.column() == NameColumn && !underChecked(nodeOf(index)))
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant BackupTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return QStringLiteral("Name");
    case SizeColumn:
        return QStringLiteral("Size");
    case ModifiedColumn:
        return QStringLiteral("Modified");
    default:
        return {};
    }
}

bool BackupTreeModel::hasChildren(const QModelIndex &parent) const
{
    const Node *node = nodeOf(parent);
    if (parent.isValid() && parent.column() != NameColumn)
        return false;
    // A folder not yet listed claims children so that a view draws its expander; once listed, it
    // has them only if there are some.
    return node->entry.folder && (!node->listed || !node->children.empty());
}

bool BackupTreeModel::canFetchMore(const QModelIndex &parent) const
{
    const Node *node = nodeOf(parent);
    // With no place there is nothing to list, so nothing can be fetched.
    return m_place && node->entry.folder && !node->listed;
}

void BackupTreeModel::fetchMore(const QModelIndex &parent)
{
    // The check keeps a repeated call from listing a folder twice.
    if (canFetchMore(parent))
        list(nodeOf(parent), parent);
}
