/*
 * Drives a QListView over ListBoxLines through ListBoxLinesModel and a row delegate. setItems
 * attaches the lines and chains their onChanged to linesChanged, which refreshes the model, lays
 * the rows out again, pulls the selection and redraws. The selection is copied in both directions
 * under the m_syncing guard. Column widths live in m_columnWidths and follow a connected header.
 * Fonts set the row height and ascent used for drawing, and tooltips show a whole row or a clipped
 * cell.
 */
#include "widgets/ListBox.h"

#include "widgets/FontSync.h"
#include "widgets/ListBoxView.h"
#include "widgets/ToolTipText.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>

ListBox::ListBox(QWidget *parent)
    : QListView(parent), m_font(defaultComponentFont()), m_fontMouseOver(m_font), m_fontSelected(m_font),
      m_fontDisabled(m_font)
{
    // The selected font starts as a bold black copy of the default font, and the disabled one as
    // an italic gray copy.
    m_fontSelected.color = clBlack;
    m_fontSelected.font.setBold(true);
    m_fontDisabled.color = clGray;
    m_fontDisabled.font.setItalic(true);
    // Sets the row height and ascent before any row is laid out.
    setFont(m_font);

    m_model = new ListBoxLinesModel(*this);
    setModel(m_model);
    setItemDelegate(new ListBoxRowDelegate(*this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(false); // the widest row sets the horizontal scroll range
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Selection changes in the view are written into the lines.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListBox::selectionFromView);
    // Installs the onChanged hook on the list box's own lines and brings the model and selection
    // up to date.
    setItems(nullptr);
    // Pushes the initial white into the palette's Base role.
    setColor(m_color);
}

ListBox::~ListBox()
{
    // The view's own teardown must not reach lines that are already gone.
    disconnect(selectionModel(), nullptr, this, nullptr);
    // The header's filter and connections are removed, and attached lines get back the callback
    // found on them, so they no longer call into this list box once it is gone.
    connectHeader(nullptr);
    if (m_lines != &m_ownLines)
        m_lines->onChanged = m_previousOnChanged;
}

QString ListBox::Version() const
{
    return QStringLiteral(QUILLSTOW_VERSION_TEXT);
}

void ListBox::setItems(ListBoxLines *lines)
{
    // Detaching from outside lines hands them back their original callback.
    if (m_lines != &m_ownLines)
        m_lines->onChanged = m_previousOnChanged;
    m_lines = lines ? lines : &m_ownLines;
    // The list box's own lines have no other callback to chain.
    m_previousOnChanged = m_lines == &m_ownLines ? nullptr : m_lines->onChanged;
    // The previous callback runs first, then this list box's refresh.
    m_lines->onChanged = [this] {
        if (m_previousOnChanged)
            m_previousOnChanged();
        linesChanged();
    };
    linesChanged();
}

void ListBox::linesChanged()
{
    m_model->refresh();
    scheduleDelayedItemsLayout(); // widths of rows may have changed
    selectionFromLines();
    viewport()->update();
}

void ListBox::selectionFromView()
{
    // The guard stops the two selection directions from feeding each other while one is being
    // applied.
    if (m_syncing)
        return;
    m_syncing = true;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // With single selection the first selected index is the only one; an empty selection gives -1.
    m_lines->setSelectedRow(selected.isEmpty() ? -1 : selected.first().row());
    m_syncing = false;
}

void ListBox::selectionFromLines()
{
    if (m_syncing)
        return;
    m_syncing = true;
    const int row = m_lines->selectedRow();
    if (row >= 0) {
        selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
    } else {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    m_syncing = false;
}

int ListBox::visibleLinesCount() const
{
    // A partly shown last row counts: a 100-pixel viewport with 16-pixel rows gives 6 + 1 = 7.
    // m_rowHeight is at least 1, so the division is defined.
    return viewport()->height() / m_rowHeight + 1;
}

int ListBox::topIndex() const
{
    // With per-item scrolling, the scroll bar's value is the first visible row.
    return verticalScrollBar()->value();
}

void ListBox::setTopIndex(int row)
{
    verticalScrollBar()->setValue(row);
}

void ListBox::setColor(ColorValue value)
{
    m_color = value;
    QPalette palette = this->palette();
    // Base is the role the view fills its background with.
    palette.setColor(QPalette::Base, toQColor(value));
    setPalette(palette);
    viewport()->update();
}

void ListBox::setFont(const ComponentFont &value)
{
    m_font = value;
    QListView::setFont(value.font);
    const QFontMetrics metrics(value.font);
    // The row height is kept at least 1 for visibleLinesCount.
    m_rowHeight = std::max(1, metrics.height());
    // The ascent is the baseline offset used when drawing rows.
    m_ascent = metrics.ascent();
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void ListBox::setExtraFont(ComponentFont &font, const ComponentFont &value)
{
    // An equal font changes nothing and causes no redraw.
    if (font == value)
        return;
    font = value;
    if (m_fontSynchronize) {
        // With synchronising on, the new font goes through copyFontNameAndSize into all three
        // extra fonts and the control font. The control font goes through setFont, so the row
        // height and ascent are recomputed.
        for (ComponentFont *other : {&m_fontMouseOver, &m_fontSelected, &m_fontDisabled})
            copyFontNameAndSize(other->font, value.font);
        ComponentFont control = m_font;
        copyFontNameAndSize(control.font, value.font);
        setFont(control);
    }
    viewport()->update();
}

void ListBox::setPicture(const QPixmap &value)
{
    m_picture = value;
    viewport()->update();
}

int ListBox::Columns() const
{
    // Without rows, the answer is the number of set widths; otherwise it is the most columns any
    // row has, which may differ from the set count.
    if (m_lines->count() == 0)
        return static_cast<int>(m_columnWidths.size());
    int most = 0;
    for (int row = 0; row < m_lines->count(); ++row)
        most = std::max(most, m_lines->countColumns(row));
    return most;
}

void ListBox::setColumns(int n)
{
    if (n <= 0)
        m_columnWidths.clear();
    else if (n < m_columnWidths.size())
        m_columnWidths.resize(n);
    else
        while (m_columnWidths.size() < n)
            m_columnWidths.append(m_defaultColumnWidth);
    viewport()->update();
}

void ListBox::formatColumns(const QHeaderView *header)
{
    m_columnWidths.clear();
    // A null header leaves no set widths.
    for (int section = 0; header && section < header->count(); ++section)
        m_columnWidths.append(header->sectionSize(section));
    viewport()->update();
}

bool ListBox::setColWidth(int column, int width)
{
    if (column < 0 || column >= m_columnWidths.size())
        return false;
    setAndRedraw(m_columnWidths[column], width);
    return true;
}

int ListBox::getColWidth(int column) const
{
    return column >= 0 && column < m_columnWidths.size() ? m_columnWidths.at(column) : -1;
}

void ListBox::connectHeader(QHeaderView *header)
{
    if (m_header) {
        m_header->removeEventFilter(this);
        // Disconnects every signal from the old header to this list box.
        disconnect(m_header, nullptr, this, nullptr);
    }
    m_header = header;
    if (!header)
        return;
    header->installEventFilter(this);
    // Dragging a section sets only its own column; a change in the section count re-reads them
    // all.
    connect(header, &QHeaderView::sectionResized, this,
            [this](int section, int, int newSize) { setColWidth(section, newSize); });
    connect(header, &QHeaderView::sectionCountChanged, this, [this] { formatColumns(m_header); });
    formatColumns(header);
}

bool ListBox::eventFilter(QObject *watched, QEvent *event)
{
    // A header resize re-reads every section width, and the event still goes on to the base class.
    if (watched == m_header && event->type() == QEvent::Resize)
        formatColumns(m_header);
    return QListView::eventFilter(watched, event);
}

void ListBox::refreshWidths(int extra)
{
    const QFontMetrics metrics(m_font.font);
    for (int column = 0; column < m_columnWidths.size(); ++column) {
        int widest = 0;
        for (int row = 0; row < m_lines->count(); ++row)
            widest = std::max(widest, metrics.horizontalAdvance(m_lines->getColValue(row, column)));
        m_columnWidths[column] = widest + extra;
    }
    viewport()->update();
}

int ListBox::rowExtent(int row) const
{
    // The added "w" leaves a margin after the last character.
    return QFontMetrics(m_font.font).horizontalAdvance(shownLine(row) + u'w');
}

void ListBox::setExtraColumns(ExtraColumns extra)
{
    m_extraColumns = std::move(extra);
    viewport()->update();
}

QString ListBox::shownLine(int row) const
{
    const QString line = m_lines->line(row);
    // The extra columns are appended to the line only when a function is set.
    return m_extraColumns ? line + m_extraColumns(*m_lines, row) : line;
}

void ListBox::enterEvent(QEnterEvent *event)
{
    QListView::enterEvent(event);
    m_mouseIsOver = true;
    emit onMouseEnter(this);
    viewport()->update();
}

void ListBox::leaveEvent(QEvent *event)
{
    QListView::leaveEvent(event);
    m_mouseIsOver = false;
    emit onMouseLeave(this);
    viewport()->update();
}

void ListBox::mousePressEvent(QMouseEvent *event)
{
    // The base class handles the selection first, then the check toggles.
    QListView::mousePressEvent(event);
    if (m_checkOnClick && event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        // Only a click on a row toggles; empty space below the rows does nothing.
        if (index.isValid())
            m_lines->Checked(index.row(), !m_lines->Checked(index.row()));
    }
    viewport()->update();
}

void ListBox::keyPressEvent(QKeyEvent *event)
{
    QListView::keyPressEvent(event);
    viewport()->update();
}

void ListBox::wheelEvent(QWheelEvent *event)
{
    // Plain scrolling is used when wheel moving is off or the list is empty; the empty case also
    // keeps the clamp range below valid.
    if (!m_moveIndexOnWheel || m_lines->count() == 0) {
        QListView::wheelEvent(event);
        return;
    }
    // A negative y delta (wheel turned toward the user) steps down one row, and any other delta
    // steps up one, however large it is.
    const int step = event->angleDelta().y() < 0 ? 1 : -1;
    // With 5 rows and row 4 selected, stepping down stays at 4; with no selection (-1), either
    // direction lands on row 0.
    const int row = std::clamp(m_lines->selectedRow() + step, 0, m_lines->count() - 1);
    m_lines->setSelectedRow(row);
    // Scrolls the new row into view.
    scrollTo(m_model->index(row));
    event->accept();
}

bool ListBox::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QListView::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    QString tip;
    if (m_showLinesAsHint) {
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid())
            tip = shownLine(index.row());
    } else {
        // Otherwise the tip is the whole text of a cell that its column cuts off.
        tip = clippedCellText(help->pos());
    }
    // Empty text hides any tooltip already shown.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), toolTipText(tip), viewport());
    // The tooltip event is consumed in both cases, so the base class shows no tooltip of its own.
    return true;
}
