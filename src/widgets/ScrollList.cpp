/*
 * A self-painted list of text lines with a scroll bar strip down its right edge. The lines, the
 * current item, the selection and the scroll position live in m_model, and the event handlers turn
 * clicks, drags, wheel turns and keys into model calls followed by a repaint. paintList asks the
 * model for the rows in view and draws each one from an image kept by m_rows, unless a receiver is
 * connected to onDrawLine, which then draws every line itself. A line cut off by the strip shows
 * its whole text as a tooltip.
 */
#include "widgets/ScrollList.h"

#include "platform/FileRoutines.h"
#include "widgets/ToolTipText.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int InitialWidth = 300;
constexpr int InitialHeight = 200;
constexpr int WheelNotch = 120; // angle delta of one notch, in eighths of a degree

} // namespace

ScrollList::ScrollList(QWidget *parent) : QWidget(parent), m_selectedColor(invertColor(clHighlight))
{
    // Strong focus lets both Tab and a click give the list the keyboard.
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel comes from the off-screen image, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(defaultComponentFont());
    resize(InitialWidth, InitialHeight);
}

QString ScrollList::Version() const
{
    return QStringLiteral(QUILLSTOW_VERSION_TEXT);
}

void ScrollList::setColor(ColorValue value)
{
    m_color = value;
    update();
}

void ScrollList::setFont(const ComponentFont &value)
{
    m_font = value;
    QWidget::setFont(value.font);
    // Row height comes from the font and is at least one pixel, so every row has a height.
    m_rowHeight = std::max(1, QFontMetrics(value.font).height());
    update();
}

void ScrollList::setLineColorRule(LineColorRule rule)
{
    m_lineColorRule = std::move(rule);
    update();
}

// A rule that returns no colour for a line leaves it in the font's colour, as does having no rule.
ColorValue ScrollList::lineColor(const QString &line) const
{
    if (m_lineColorRule) {
        if (const std::optional<ColorValue> own = m_lineColorRule(line))
            return *own;
    }
    return m_font.color;
}

void ScrollList::setItemIndex(int value)
{
    // onSelectionChange and the immediate repaint happen only when the model reports a change.
    if (!m_model.setItemIndex(value))
        return;
    emit onSelectionChange(this);
    repaint();
}

void ScrollList::setSelectionStart(int value)
{
    if (m_model.setSelectionStart(value))
        repaint();
}

void ScrollList::setSelectionEnd(int value)
{
    if (m_model.setSelectionEnd(value))
        repaint();
}

void ScrollList::Add(const QString &aString)
{
    m_model.Add(aString, width(), [this](const QString &text) { return measureText(text); });
    repaint();
}

void ScrollList::Clear()
{
    m_model.Lines.clear();
    repaint();
}

void ScrollList::ClearSelection()
{
    m_model.ClearSelection();
    repaint();
}

void ScrollList::scrollUp(int aRowAmount)
{
    // With no target the list is already at the top, so onScrollAboveTop is emitted instead of a
    // move; scrollDown mirrors this at the bottom.
    if (const auto target = m_model.scrollUpTarget(aRowAmount))
        setItemIndex(*target);
    else
        emit onScrollAboveTop(this);
}

void ScrollList::scrollDown(int aRowAmount)
{
    if (const auto target = m_model.scrollDownTarget(aRowAmount))
        setItemIndex(*target);
    else
        emit onScrollBelowBottom(this);
}

void ScrollList::setItemIndexFromPos(const QPoint &p)
{
    // Moves the current item through storeItemIndex, so unlike setItemIndex no onSelectionChange
    // is emitted.
    const auto hit = m_model.hitTest(p.y(), height(), m_rowHeight);
    if (!hit || *hit == m_model.itemIndex())
        return;
    m_model.storeItemIndex(*hit);
    repaint();
}

QString ScrollList::clippedLineText(const QPoint &p) const
{
    const auto hit = m_model.hitTest(p.y(), height(), m_rowHeight);
    // A point on the scroll bar strip or outside any line gives an empty text.
    if (!hit || *hit < 0 || *hit >= m_model.Count() || p.x() >= width() - ScrollListModel::ScrollBarWidth)
        return {};
    const QString &line = m_model.Lines.at(*hit);
    return ScrollListRows::TextLeft + measureText(line) > width() - ScrollListModel::ScrollBarWidth ? line : QString();
}

bool ScrollList::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QString line = clippedLineText(help->pos());
    // An empty text hides any tooltip still shown for another line; returning true keeps Qt from
    // showing the widget's own tooltip.
    if (line.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), toolTipText(line), this);
    return true;
}

bool ScrollList::saveToFile(const QString &aFilename) const
{
    return writeTextLines(aFilename, m_model.Lines);
}

bool ScrollList::LoadFromFile(const QString &aFilename)
{
    QStringList lines;
    // When reading fails the current lines stay as they were.
    if (!readTextLines(aFilename, lines))
        return false;
    m_model.Lines = lines;
    return true;
}

int ScrollList::measureText(const QString &text) const
{
    return QFontMetrics(m_font.font).horizontalAdvance(text);
}

void ScrollList::paintList(QPainter &painter)
{
    const int w = width();
    const int h = height();
    const int textRight = w - ScrollListModel::ScrollBarWidth;
    Canvas canvas(painter);
    m_model.layout(h, m_rowHeight);
    const QList<ScrollListModel::Row> rows = m_model.rows(h, m_rowHeight);
    // Checked on each paint, so connecting or disconnecting onDrawLine takes effect at the next
    // paint.
    const bool ownerDrawn = isSignalConnected(QMetaMethod::fromSignal(&ScrollList::onDrawLine));

    // Rows drawn from their images cover their band whole, so the background is laid only where no
    // row goes: a paint then writes each pixel about once.
    const int inset = m_borderVisible ? 1 : 0;
    // With no rows, or when lines are owner-drawn, top and bottom are equal, so the first fill
    // covers the whole inner area and the second is empty.
    int coveredTop = h - inset;
    int coveredBottom = h - inset;
    if (!ownerDrawn && !rows.isEmpty()) {
        // The rows may come in either order, hence minmax. Example: rows from y 0 to 180, row
        // height 20, height 200, border shown: covered 1..199, so neither fill paints anything.
        const auto [low, high] = std::minmax(rows.first().y, rows.last().y);
        coveredTop = std::clamp(low, inset, h - inset);
        coveredBottom = std::clamp(high + m_rowHeight, coveredTop, h - inset);
    }
    if (m_borderVisible) {
        canvas.setPen(hasFocus() ? clInactiveBorder : clActiveBorder, 1);
        canvas.frameRect(0, 0, w, h);
    }
    canvas.setBrushColor(m_color);
    canvas.fillRect(inset, inset, w - inset, coveredTop);
    canvas.fillRect(inset, coveredBottom, w - inset, h - inset);

    m_rows.setStyle(m_font.font, toQColor(m_font.color), m_rowHeight, textRight);
    m_rows.setCapacity(m_model.visibleLines() + 4); // the rows shown, one cut off, one new, and spare
    const QColor background = toQColor(m_color);
    const QColor selectedBackground = toQColor(m_selectedBackground);
    painter.setFont(m_font.font);
    for (const ScrollListModel::Row &row : rows) {
        const QString &text = m_model.Lines.at(row.index);
        const int y = row.y;
        const bool selected = m_model.isSelected(row.index);
        if (ownerDrawn) {
            if (selected) {
                canvas.setBrushColor(m_selectedBackground);
                canvas.setPen(m_selectedBackground, 1);
                canvas.rectangle(0, y, textRight, y + m_rowHeight);
            }
            // The line's box is passed 1 pixel in from the left and from the scroll bar strip.
            emit onDrawLine(this, &painter, 1, y, textRight - 1, y + m_rowHeight, text);
        } else {
            // An unselected row draws no background of its own, so the frame stays; a selected one
            // covers it.
            if (m_borderVisible && !selected)
                painter.setClipRect(1, 1, w - 2, h - 2);
            // Left empty when there is no rule, so the row image keeps the style's colour.
            std::optional<QColor> ink;
            if (m_lineColorRule)
                ink = toQColor(lineColor(text));
            painter.drawImage(0, y, m_rows.row(text, selected ? selectedBackground : background, ink));
            // Clipping is reset so the next row and the current item's frame are not clipped.
            painter.setClipping(false);
        }
        // The current item gets a frame in m_selectedColor drawn over its row, whether or not it
        // is selected.
        if (row.index == m_model.itemIndex()) {
            canvas.setPen(m_selectedColor, 1);
            canvas.setBrushClear();
            canvas.frameRect(0, y, textRight, y + m_rowHeight);
        }
    }
    drawScrollBar(canvas, w, h);
}

void ScrollList::drawScrollBar(Canvas &canvas, int width, int height) const
{
    const int left = width - ScrollListModel::ScrollBarWidth;
    canvas.setBrushColor(clBtnFace);
    canvas.setPen(clBtnShadow, 1);
    // The strip is always drawn; the thumb only with more than two lines and when the model gives
    // a span, raised to the minimum height.
    canvas.rectangle(left, 0, width, height);
    canvas.setBrushColor(clWindowText);
    if (m_model.Count() <= 2)
        return;
    if (const auto span = m_model.thumbSpan(height)) {
        const ScrollListModel::Span drawn = ScrollListModel::withMinimumHeight(*span);
        canvas.rectangle(left, drawn.top, width, drawn.bottom);
    }
}

void ScrollList::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintList(painter);
}

void ScrollList::rangeSelectionStep(Qt::KeyboardModifiers modifiers)
{
    if (m_model.rangeSelectionStep(modifiers.testFlag(Qt::ShiftModifier)))
        repaint();
}

void ScrollList::mousePressEvent(QMouseEvent *event)
{
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    if (pos.x() < width() - ScrollListModel::ScrollBarWidth) {
        setItemIndexFromPos(pos);
        rangeSelectionStep(event->modifiers());
        return;
    }
    // Pressing the thumb starts a drag by storing its y; m_mouseDownY stays -1 whenever no drag is
    // under way.
    if (m_model.Count() <= 1)
        return;
    const auto span = m_model.thumbSpan(height());
    if (span && span->top <= pos.y() && pos.y() <= span->bottom) {
        m_mouseDownY = pos.y();
        emit onDebug(this, QStringLiteral("mousedown: ") + QString::number(pos.y()));
    }
}

void ScrollList::mouseMoveEvent(QMouseEvent *event)
{
    if (m_mouseDownY < 0 || height() <= 0 || m_model.Count() <= 0)
        return;
    const int y = event->position().toPoint().y();
    // Scrolls by the rows worth of this move only and then rebases on the new y, so a drag goes
    // step by step.
    const int rows = m_model.dragRows(y - m_mouseDownY, height());
    if (y < m_mouseDownY)
        scrollUp(rows);
    else
        scrollDown(rows);
    m_mouseDownY = y;
}

void ScrollList::mouseReleaseEvent(QMouseEvent *)
{
    m_mouseDownY = -1;
}

void ScrollList::wheelEvent(QWheelEvent *event)
{
    // Fine-grained wheels and touchpads send parts of a notch; rows move once a whole notch is in.
    m_wheelDelta += event->angleDelta().y();
    while (m_wheelDelta <= -WheelNotch) {
        m_wheelDelta += WheelNotch;
        scrollDown(1);
    }
    while (m_wheelDelta >= WheelNotch) {
        m_wheelDelta -= WheelNotch;
        scrollUp(1);
    }
    event->accept();
}

void ScrollList::keyPressEvent(QKeyEvent *event)
{
    // Runs before the move, with the Shift state, on every key including those passed on below.
    rangeSelectionStep(event->modifiers());
    switch (event->key()) {
    case Qt::Key_Up:
        scrollUp(1);
        break;
    case Qt::Key_Down:
        scrollDown(1);
        break;
    case Qt::Key_PageDown:
        setItemIndex(m_model.pageDownTarget());
        break;
    case Qt::Key_PageUp:
        setItemIndex(m_model.pageUpTarget());
        break;
    case Qt::Key_Home:
        setItemIndex(m_model.homeTarget());
        break;
    case Qt::Key_End:
        setItemIndex(m_model.endTarget());
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ScrollList::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update(); // the frame's colour shows the focus
}

void ScrollList::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}
