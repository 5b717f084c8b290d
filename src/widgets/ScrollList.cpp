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

TKel_ScrollList::TKel_ScrollList(QWidget *parent) : QWidget(parent), m_selectedColor(InvertColor(clHighlight))
{
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel comes from the off-screen image, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(defaultKelFont());
    resize(InitialWidth, InitialHeight);
}

QString TKel_ScrollList::Version() const
{
    return QStringLiteral(QUILLSTOW_VERSION_TEXT);
}

void TKel_ScrollList::setColor(TColor value)
{
    m_color = value;
    update();
}

void TKel_ScrollList::setFont(const KelFont &value)
{
    m_font = value;
    QWidget::setFont(value.font);
    m_rowHeight = std::max(1, QFontMetrics(value.font).height());
    update();
}

void TKel_ScrollList::setLineColorRule(LineColorRule rule)
{
    m_lineColorRule = std::move(rule);
    update();
}

TColor TKel_ScrollList::LineColor(const QString &line) const
{
    if (m_lineColorRule) {
        if (const std::optional<TColor> own = m_lineColorRule(line))
            return *own;
    }
    return m_font.color;
}

void TKel_ScrollList::setItemIndex(int value)
{
    if (!m_model.setItemIndex(value))
        return;
    emit OnSelectionChange(this);
    repaint();
}

void TKel_ScrollList::setSelectionStart(int value)
{
    if (m_model.setSelectionStart(value))
        repaint();
}

void TKel_ScrollList::setSelectionEnd(int value)
{
    if (m_model.setSelectionEnd(value))
        repaint();
}

void TKel_ScrollList::Add(const QString &aString)
{
    m_model.Add(aString, width(), [this](const QString &text) { return measureText(text); });
    repaint();
}

void TKel_ScrollList::Clear()
{
    m_model.Lines.clear();
    repaint();
}

void TKel_ScrollList::ClearSelection()
{
    m_model.ClearSelection();
    repaint();
}

void TKel_ScrollList::ScrollUp(int aRowAmount)
{
    if (const auto target = m_model.scrollUpTarget(aRowAmount))
        setItemIndex(*target);
    else
        emit OnScrollAboveTop(this);
}

void TKel_ScrollList::ScrollDown(int aRowAmount)
{
    if (const auto target = m_model.scrollDownTarget(aRowAmount))
        setItemIndex(*target);
    else
        emit OnScrollBelowBottom(this);
}

void TKel_ScrollList::SetItemIndexFromPos(const QPoint &p)
{
    const auto hit = m_model.hitTest(p.y(), height(), m_rowHeight);
    if (!hit || *hit == m_model.ItemIndex())
        return;
    m_model.storeItemIndex(*hit);
    repaint();
}

QString TKel_ScrollList::clippedLineText(const QPoint &p) const
{
    const auto hit = m_model.hitTest(p.y(), height(), m_rowHeight);
    if (!hit || *hit < 0 || *hit >= m_model.Count() || p.x() >= width() - KelScrollListModel::ScrollBarWidth)
        return {};
    const QString &line = m_model.Lines.at(*hit);
    return KelScrollListRows::TextLeft + measureText(line) > width() - KelScrollListModel::ScrollBarWidth ? line
                                                                                                          : QString();
}

bool TKel_ScrollList::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QString line = clippedLineText(help->pos());
    if (line.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), toolTipText(line), this);
    return true;
}

bool TKel_ScrollList::SaveToFile(const QString &aFilename) const
{
    return WriteTextLines(aFilename, m_model.Lines);
}

bool TKel_ScrollList::LoadFromFile(const QString &aFilename)
{
    QStringList lines;
    if (!ReadTextLines(aFilename, lines))
        return false;
    m_model.Lines = lines;
    return true;
}

int TKel_ScrollList::measureText(const QString &text) const
{
    return QFontMetrics(m_font.font).horizontalAdvance(text);
}

void TKel_ScrollList::paintList(QPainter &painter)
{
    const int w = width();
    const int h = height();
    const int textRight = w - KelScrollListModel::ScrollBarWidth;
    KelCanvas canvas(painter);
    m_model.layout(h, m_rowHeight);
    const QList<KelScrollListModel::Row> rows = m_model.rows(h, m_rowHeight);
    const bool ownerDrawn = isSignalConnected(QMetaMethod::fromSignal(&TKel_ScrollList::OnDrawLine));

    // Rows drawn from their images cover their band whole, so the background is laid only where no
    // row goes: a paint then writes each pixel about once.
    const int inset = m_borderVisible ? 1 : 0;
    int coveredTop = h - inset;
    int coveredBottom = h - inset;
    if (!ownerDrawn && !rows.isEmpty()) {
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
    m_rows.setCapacity(m_model.VisibleLines() + 4); // the rows shown, one cut off, one new, and spare
    const QColor background = toQColor(m_color);
    const QColor selectedBackground = toQColor(m_selectedBackground);
    painter.setFont(m_font.font);
    for (const KelScrollListModel::Row &row : rows) {
        const QString &text = m_model.Lines.at(row.index);
        const int y = row.y;
        const bool selected = m_model.isSelected(row.index);
        if (ownerDrawn) {
            if (selected) {
                canvas.setBrushColor(m_selectedBackground);
                canvas.setPen(m_selectedBackground, 1);
                canvas.rectangle(0, y, textRight, y + m_rowHeight);
            }
            emit OnDrawLine(this, &painter, 1, y, textRight - 1, y + m_rowHeight, text);
        } else {
            // An unselected row draws no background of its own, so the frame stays; a selected one
            // covers it.
            if (m_borderVisible && !selected)
                painter.setClipRect(1, 1, w - 2, h - 2);
            std::optional<QColor> ink;
            if (m_lineColorRule)
                ink = toQColor(LineColor(text));
            painter.drawImage(0, y, m_rows.row(text, selected ? selectedBackground : background, ink));
            painter.setClipping(false);
        }
        if (row.index == m_model.ItemIndex()) {
            canvas.setPen(m_selectedColor, 1);
            canvas.setBrushClear();
            canvas.frameRect(0, y, textRight, y + m_rowHeight);
        }
    }
    drawScrollBar(canvas, w, h);
}

void TKel_ScrollList::drawScrollBar(KelCanvas &canvas, int width, int height) const
{
    const int left = width - KelScrollListModel::ScrollBarWidth;
    canvas.setBrushColor(clBtnFace);
    canvas.setPen(clBtnShadow, 1);
    canvas.rectangle(left, 0, width, height);
    canvas.setBrushColor(clWindowText);
    if (m_model.Count() <= 2)
        return;
    if (const auto span = m_model.thumbSpan(height)) {
        const KelScrollListModel::Span drawn = KelScrollListModel::withMinimumHeight(*span);
        canvas.rectangle(left, drawn.top, width, drawn.bottom);
    }
}

void TKel_ScrollList::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintList(painter);
}

void TKel_ScrollList::rangeSelectionStep(Qt::KeyboardModifiers modifiers)
{
    if (m_model.rangeSelectionStep(modifiers.testFlag(Qt::ShiftModifier)))
        repaint();
}

void TKel_ScrollList::mousePressEvent(QMouseEvent *event)
{
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    if (pos.x() < width() - KelScrollListModel::ScrollBarWidth) {
        SetItemIndexFromPos(pos);
        rangeSelectionStep(event->modifiers());
        return;
    }
    if (m_model.Count() <= 1)
        return;
    const auto span = m_model.thumbSpan(height());
    if (span && span->top <= pos.y() && pos.y() <= span->bottom) {
        m_mouseDownY = pos.y();
        emit OnDebug(this, QStringLiteral("mousedown: ") + QString::number(pos.y()));
    }
}

void TKel_ScrollList::mouseMoveEvent(QMouseEvent *event)
{
    if (m_mouseDownY < 0 || height() <= 0 || m_model.Count() <= 0)
        return;
    const int y = event->position().toPoint().y();
    const int rows = m_model.dragRows(y - m_mouseDownY, height());
    if (y < m_mouseDownY)
        ScrollUp(rows);
    else
        ScrollDown(rows);
    m_mouseDownY = y;
}

void TKel_ScrollList::mouseReleaseEvent(QMouseEvent *)
{
    m_mouseDownY = -1;
}

void TKel_ScrollList::wheelEvent(QWheelEvent *event)
{
    // Fine-grained wheels and touchpads send parts of a notch; rows move once a whole notch is in.
    m_wheelDelta += event->angleDelta().y();
    while (m_wheelDelta <= -WheelNotch) {
        m_wheelDelta += WheelNotch;
        ScrollDown(1);
    }
    while (m_wheelDelta >= WheelNotch) {
        m_wheelDelta -= WheelNotch;
        ScrollUp(1);
    }
    event->accept();
}

void TKel_ScrollList::keyPressEvent(QKeyEvent *event)
{
    rangeSelectionStep(event->modifiers());
    switch (event->key()) {
    case Qt::Key_Up:
        ScrollUp(1);
        break;
    case Qt::Key_Down:
        ScrollDown(1);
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

void TKel_ScrollList::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update(); // the frame's colour shows the focus
}

void TKel_ScrollList::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}
