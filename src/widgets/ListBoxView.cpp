/*
 * Ties ListBox to Qt's model/view classes. The model reports one row per line of Items() and gives
 * each line as display text; the delegate passes painting and sizing back to the ListBox. The row
 * count is cached in m_rows, so the view sees added or removed lines only after refresh.
 */
#include "widgets/ListBoxView.h"

#include "widgets/ListBox.h"

#include <algorithm>

ListBoxLinesModel::ListBoxLinesModel(ListBox &listbox)
    : QAbstractListModel(&listbox), m_listbox(listbox), m_rows(listbox.Items().count())
{
}

int ListBoxLinesModel::rowCount(const QModelIndex &parent) const
{
    // A list model gives rows only under the invisible root.
    return parent.isValid() ? 0 : m_rows;
}

QVariant ListBoxLinesModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return m_listbox.Items().line(index.row());
}

void ListBoxLinesModel::refresh()
{
    const int rows = m_listbox.Items().count();
    if (rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    } else if (rows > 0) {
        emit dataChanged(index(0), index(rows - 1));
    }
}

ListBoxRowDelegate::ListBoxRowDelegate(ListBox &listbox) : QAbstractItemDelegate(&listbox), m_listbox(listbox) {}

void ListBoxRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A row spans the whole visible width even when its text is shorter.
    QRect rect = option.rect;
    // Widened to the viewport's right edge, never narrowed.
    rect.setWidth(std::max(rect.width(), m_listbox.viewport()->width() - rect.left()));
    m_listbox.paintRow(*painter, index.row(), rect);
}

QSize ListBoxRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    return {m_listbox.rowExtent(index.row()), m_listbox.rowHeight()};
}
