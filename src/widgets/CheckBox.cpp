/*
 * Stores each property and repaints when it changes, draws the mark and caption in paintTo, and
 * turns a left-button release inside the box into Click. Entering, leaving and enabling change
 * which of the three fonts paintTo picks, so each of them triggers a repaint.
 */
#include "widgets/CheckBox.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

// The three fonts start as copies of the parent's font, or the application default without a
// parent, in clWindowText.
CheckBox::CheckBox(QWidget *parent)
    : PaintBoxBase(parent), m_font{parent ? parent->font() : defaultComponentFont().font, clWindowText},
      m_fontMouseOver(m_font), m_fontDisabled(m_font)
{
    resize(95, 18);
}

void CheckBox::setStyle(LedStyle value)
{
    if (storeIfChanged(m_style, value))
        update();
}

void CheckBox::setWordwrap(bool value)
{
    if (storeIfChanged(m_wordwrap, value))
        update();
}

void CheckBox::setAlignment(TextAlignment value)
{
    if (storeIfChanged(m_alignment, value))
        update();
}

void CheckBox::setCaption(const QString &value)
{
    // Caption and state changes use repaint, which paints at once, where the other setters only
    // schedule an update.
    if (storeIfChanged(m_caption, value))
        repaint();
}

void CheckBox::setChecked(bool value)
{
    if (storeIfChanged(m_checked, value))
        repaint();
}

void CheckBox::setTransparent(bool value)
{
    if (storeIfChanged(m_transparent, value))
        update();
}

void CheckBox::setColor(ColorValue value)
{
    if (storeIfChanged(m_color, value))
        update();
}

void CheckBox::setOneFont(ComponentFont &target, const ComponentFont &value)
{
    target = value;
    // With sync on, the other two fonts take the new family and size, the pixel size when the
    // value has one, but keep their own style and colour.
    if (m_fontSync) {
        for (ComponentFont *other : {&m_font, &m_fontMouseOver, &m_fontDisabled}) {
            if (other == &target)
                continue;
            other->font.setFamilies(value.font.families());
            if (value.font.pixelSize() > 0)
                other->font.setPixelSize(value.font.pixelSize());
            else
                other->font.setPointSizeF(value.font.pointSizeF());
        }
    }
    // Repaints even when the value matches the old one.
    repaint();
}

void CheckBox::setFont(const ComponentFont &value)
{
    setOneFont(m_font, value);
}

void CheckBox::setFontMouseOver(const ComponentFont &value)
{
    setOneFont(m_fontMouseOver, value);
}

void CheckBox::setFontDisabled(const ComponentFont &value)
{
    setOneFont(m_fontDisabled, value);
}

void CheckBox::Click()
{
    if (!m_readOnly)
        m_checked = !m_checked;
    // Fires even when ReadOnly, then with the unchanged state.
    emit onClick(this, m_checked);
    repaint();
}

void CheckBox::paintTo(QPainter &painter) const
{
    const int w = width();
    const int h = height();
    // Disabled wins over mouse over.
    const ComponentFont &font = !isEnabled() ? m_fontDisabled : m_mouseOver ? m_fontMouseOver : m_font;

    Canvas canvas(painter);
    // a is half the mark size: with checkHeight 10 in a 95 x 18 box, a = 5 and m = 9, so a left
    // mark is drawn in (5, 4)-(15, 14) and the text starts at x 3a + s = 18.
    const int a = m_checkHeight / 2;
    const int m = h / 2;
    const bool left = m_alignment != TextAlignment::Right;
    const int x1 = left ? a : w - 3 * a;
    drawMark(canvas, x1, m - a, x1 + 2 * a, m + a, MarkStyle(m_style), m_checked, m_checkColorOn, m_checkColorOff,
             m_checkHeight);

    const int s = m_checkHeight / 3;
    const QRect textRect = left ? QRect(QPoint(3 * a + s, 0), QPoint(w - 1, h - 1))
                                : QRect(QPoint(0, 0), QPoint(w - 3 * a - s - 1, h - 1));
    int flags = left ? Qt::AlignLeft : Qt::AlignRight;
    if (m_wordwrap)
        flags |= Qt::TextWordWrap;
    const QFontMetrics metrics(font.font, painter.device());
    // The caption's height, wrapped to the text area, sets a band of that height centred
    // vertically in the box.
    const int t = metrics.boundingRect(textRect, flags, m_caption).height();
    const QRect band(textRect.left(), h / 2 - t / 2, textRect.width(), t);
    if (!m_transparent)
        painter.fillRect(metrics.boundingRect(band, flags, m_caption), toQColor(m_color));
    painter.setFont(font.font);
    painter.setPen(toQColor(font.color));
    painter.drawText(band, flags, m_caption);
}

void CheckBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTo(painter);
}

void CheckBox::changeEvent(QEvent *event)
{
    PaintBoxBase::changeEvent(event);
    // The font depends on the enabled state, so a change needs a paint.
    if (event->type() == QEvent::EnabledChange)
        update();
}

void CheckBox::enterEvent(QEnterEvent *event)
{
    PaintBoxBase::enterEvent(event); // onMouseEnter first
    if (!m_mouseOver) {
        m_mouseOver = true;
        update();
    }
}

void CheckBox::leaveEvent(QEvent *event)
{
    PaintBoxBase::leaveEvent(event); // onMouseLeave first
    if (m_mouseOver) {
        m_mouseOver = false;
        update();
    }
}

void CheckBox::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    emit onMouseDown(this, event->button(), event->modifiers(), at.x(), at.y());
}

void CheckBox::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    emit onMouseUp(this, event->button(), event->modifiers(), at.x(), at.y());
    // A press only reports; the click needs a left release still inside the box, so dragging off
    // before release cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(at))
        Click();
}
