#include "widgets/CheckBox.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

TKel_checkbox::TKel_checkbox(QWidget *parent)
    : TKel_Custom_PaintBox(parent), m_font{parent ? parent->font() : defaultKelFont().font, clWindowText},
      m_fontMouseOver(m_font), m_fontDisabled(m_font)
{
    resize(95, 18);
}

void TKel_checkbox::setStyle(TLedStyle value)
{
    if (storeIfChanged(m_style, value))
        update();
}

void TKel_checkbox::setWordwrap(bool value)
{
    if (storeIfChanged(m_wordwrap, value))
        update();
}

void TKel_checkbox::setAlignment(TextAlignment value)
{
    if (storeIfChanged(m_alignment, value))
        update();
}

void TKel_checkbox::setCaption(const QString &value)
{
    if (storeIfChanged(m_caption, value))
        repaint();
}

void TKel_checkbox::setChecked(bool value)
{
    if (storeIfChanged(m_checked, value))
        repaint();
}

void TKel_checkbox::setTransparent(bool value)
{
    if (storeIfChanged(m_transparent, value))
        update();
}

void TKel_checkbox::setColor(TColor value)
{
    if (storeIfChanged(m_color, value))
        update();
}

void TKel_checkbox::setOneFont(KelFont &target, const KelFont &value)
{
    target = value;
    if (m_fontSync) {
        for (KelFont *other : {&m_font, &m_fontMouseOver, &m_fontDisabled}) {
            if (other == &target)
                continue;
            other->font.setFamilies(value.font.families());
            if (value.font.pixelSize() > 0)
                other->font.setPixelSize(value.font.pixelSize());
            else
                other->font.setPointSizeF(value.font.pointSizeF());
        }
    }
    repaint();
}

void TKel_checkbox::setFont(const KelFont &value)
{
    setOneFont(m_font, value);
}

void TKel_checkbox::setFontMouseOver(const KelFont &value)
{
    setOneFont(m_fontMouseOver, value);
}

void TKel_checkbox::setFontDisabled(const KelFont &value)
{
    setOneFont(m_fontDisabled, value);
}

void TKel_checkbox::Click()
{
    if (!m_readOnly)
        m_checked = !m_checked;
    emit OnClick(this, m_checked);
    repaint();
}

void TKel_checkbox::paintTo(QPainter &painter) const
{
    const int w = width();
    const int h = height();
    const KelFont &font = !isEnabled() ? m_fontDisabled : m_mouseOver ? m_fontMouseOver : m_font;

    KelCanvas canvas(painter);
    const int a = m_checkHeight / 2;
    const int m = h / 2;
    const bool left = m_alignment != TextAlignment::Right;
    const int x1 = left ? a : w - 3 * a;
    DrawMark(canvas, x1, m - a, x1 + 2 * a, m + a, MarkStyle(m_style), m_checked, m_checkColorOn, m_checkColorOff,
             m_checkHeight);

    const int s = m_checkHeight / 3;
    const QRect textRect = left ? QRect(QPoint(3 * a + s, 0), QPoint(w - 1, h - 1))
                                : QRect(QPoint(0, 0), QPoint(w - 3 * a - s - 1, h - 1));
    int flags = left ? Qt::AlignLeft : Qt::AlignRight;
    if (m_wordwrap)
        flags |= Qt::TextWordWrap;
    const QFontMetrics metrics(font.font, painter.device());
    const int t = metrics.boundingRect(textRect, flags, m_caption).height();
    const QRect band(textRect.left(), h / 2 - t / 2, textRect.width(), t);
    if (!m_transparent)
        painter.fillRect(metrics.boundingRect(band, flags, m_caption), toQColor(m_color));
    painter.setFont(font.font);
    painter.setPen(toQColor(font.color));
    painter.drawText(band, flags, m_caption);
}

void TKel_checkbox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTo(painter);
}

void TKel_checkbox::changeEvent(QEvent *event)
{
    TKel_Custom_PaintBox::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

void TKel_checkbox::enterEvent(QEnterEvent *event)
{
    TKel_Custom_PaintBox::enterEvent(event); // OnMouseEnter first
    if (!m_mouseOver) {
        m_mouseOver = true;
        update();
    }
}

void TKel_checkbox::leaveEvent(QEvent *event)
{
    TKel_Custom_PaintBox::leaveEvent(event); // OnMouseLeave first
    if (m_mouseOver) {
        m_mouseOver = false;
        update();
    }
}

void TKel_checkbox::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    emit OnMouseDown(this, event->button(), event->modifiers(), at.x(), at.y());
}

void TKel_checkbox::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    emit OnMouseUp(this, event->button(), event->modifiers(), at.x(), at.y());
    if (event->button() == Qt::LeftButton && rect().contains(at))
        Click();
}
