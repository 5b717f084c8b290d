#pragma once

// The Qt model and delegate through which ListBox's list view shows its lines: the model offers
// one item per line, the delegate hands every row to the list box's own drawing.

#include <QAbstractItemDelegate>
#include <QAbstractListModel>

class ListBox;

class ListBoxLinesModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit ListBoxLinesModel(ListBox &listbox);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // After any change of the lines: a new row count resets the model, otherwise every row changed.
    void refresh();

private:
    ListBox &m_listbox;
    int m_rows = 0;
};

class ListBoxRowDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    explicit ListBoxRowDelegate(ListBox &listbox);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    ListBox &m_listbox;
};
