/*
 * A progress bar that paints itself into m_bitmap through paintTo and copies the image to the
 * screen in paintEvent. The bound and position setters keep Min <= Position <= Max. setPosition,
 * setColorEnd and setVertical paint at once through repaintNow, and the other setters only
 * schedule an update. filledFraction turns the position into a 0..1 fraction, snapped to whole
 * steps. paintTo lays a colour run over the whole bar, covers the unfilled part with colorBack,
 * then draws step lines, the border and the text.
 */
#include "widgets/ProgressBar.h"

#include "platform/Conventions.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

// The Qt font follows m_font.font so that metrics and painting agree; the opaque attribute fits
// because each paint copies an image covering the whole widget.
ProgressBar::ProgressBar(QWidget *parent) : PaintBoxBase(parent), m_font{defaultComponentFont().font, clBackground}
{
    QWidget::setFont(m_font.font);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(150, 18);
}

void ProgressBar::repaintNow()
{
    // Paints before returning when the bar is on screen, so a long loop on the GUI thread shows every
    // value even before it lets pending events run.
    repaint();
}

// Raising Min drags Max and Position along. Example with 0, 100, 66: setMin(80) moves Position to
// 80, and setMin(150) moves both Max and Position to 150.
void ProgressBar::setMin(double value)
{
    if (value == m_min)
        return;
    m_min = value;
    if (m_max < m_min)
        m_max = m_min;
    if (m_position < m_min)
        m_position = m_min;
    update();
}

void ProgressBar::setMax(double value)
{
    if (value == m_max)
        return;
    m_max = value;
    if (m_min > m_max)
        m_min = m_max;
    if (m_position > m_max)
        m_position = m_max;
    update();
}

// No equality check, so every call paints at once. Example: setPosition(120) with Max 100 stores
// 100.
void ProgressBar::setPosition(double value)
{
    m_position = value;
    if (m_position > m_max)
        m_position = m_max;
    if (m_position < m_min)
        m_position = m_min;
    repaintNow();
}

void ProgressBar::setColorBack(ColorValue value)
{
    if (storeIfChanged(m_colorBack, value))
        update();
}

void ProgressBar::setColorStart(ColorValue value)
{
    if (storeIfChanged(m_colorStart, value))
        update();
}

void ProgressBar::setColorEnd(ColorValue value)
{
    if (storeIfChanged(m_colorEnd, value))
        repaintNow();
}

void ProgressBar::setValueAsText(bool value)
{
    if (storeIfChanged(m_valueAsText, value))
        update();
}

void ProgressBar::setAddToText(const QString &value)
{
    if (storeIfChanged(m_addToText, value))
        update();
}

void ProgressBar::setVertical(bool value)
{
    if (storeIfChanged(m_vertical, value))
        repaintNow();
}

void ProgressBar::setBorderWidth(int value)
{
    if (storeIfChanged(m_borderWidth, value))
        update();
}

void ProgressBar::setColorBorder(ColorValue value)
{
    if (storeIfChanged(m_colorBorder, value))
        update();
}

void ProgressBar::setAlignment(TextAlignment value)
{
    m_alignment = value;
    update();
}

void ProgressBar::setCaption(const QString &value)
{
    m_caption = value;
    update();
}

void ProgressBar::setSteps(int value)
{
    // A negative count is stored as 0, which means no snapping and no separators.
    if (value < 0)
        value = 0;
    if (storeIfChanged(m_steps, value))
        update();
}

void ProgressBar::setFont(const ComponentFont &value)
{
    m_font = value;
    QWidget::setFont(m_font.font);
    update();
}

double ProgressBar::filledFraction() const
{
    // Equal bounds, or a position at or below Min, give 0 and avoid dividing by zero.
    if (m_max == m_min || m_position <= m_min)
        return 0;
    // Example with 0..100, position 66, Steps 20: 0.66, then 13.2 rounds to 13, giving 0.65. At
    // position 62.5 the product 12.5 rounds half-even to 12, giving 0.6.
    double f = (m_position - m_min) / (m_max - m_min);
    if (m_steps > 0)
        f = double(roundHalfEven(m_steps * f)) / m_steps;
    // A NaN or infinite result, for instance from a NaN position, counts as empty.
    return std::isfinite(f) ? f : 0;
}

QString ProgressBar::shownText() const
{
    // Two decimals with the point replaced by DecimalSeparator, then addToText: position 66 reads
    // "66.00%" when that separator is a point. A bar of zero height shows the Caption.
    if (m_valueAsText && height() > 0)
        return QString::number(m_position, 'f', 2).replace(u'.', DecimalSeparator) + m_addToText;
    return m_caption;
}

void ProgressBar::paintTo(QPainter &painter)
{
    // A negative width is stored back as 0 for good, not just for this paint.
    if (m_borderWidth < 0)
        m_borderWidth = 0;
    const int w = width();
    const int h = height();
    const int bw = m_borderWidth;
    const double f = filledFraction();

    Canvas canvas(painter);
    const CanvasRect whole{0, 0, w, h};
    // The colours are passed in reverse order for the vertical run, whose filled part grows up
    // from the bottom.
    if (m_vertical)
        gradientFill(canvas, whole, m_colorEnd, m_colorStart, GradientStyle::gsVertical);
    else
        gradientFill(canvas, whole, m_colorStart, m_colorEnd, GradientStyle::gsHorizontal);

    canvas.setBrushColor(m_colorBack);
    // Covers the unfilled part. Example: width 150 and fraction 0.65 give 97.5, rounded half-even
    // to 98, so columns 98 to 150 get colorBack; vertically, height 18 gives 6.3, so the top 6
    // rows are covered.
    if (m_vertical)
        canvas.fillRect(0, 0, w, int(roundHalfEven(h * (1 - f))));
    else
        canvas.fillRect(int(roundHalfEven(w * f)), 0, w, h);

    // Steps-1 separators at equal spacing, inset by the border width. Example: width 150 and 20
    // steps put line g at 7.5*g, so the first lands at 8 and the second at 15.
    if (bw > 0 && m_steps > 0 && w > 0) {
        canvas.setPen(m_colorBorder, bw);
        for (int g = 1; g < m_steps; ++g) {
            if (m_vertical) {
                const int y = int(roundHalfEven(double(h) / m_steps * g));
                canvas.line(bw, y, w - bw, y);
            } else {
                const int x = int(roundHalfEven(double(w) / m_steps * g));
                canvas.line(x, bw, x, h - bw);
            }
        }
    }

    if (bw > 0) {
        // The rectangle reaches one pixel past the bar on the right and bottom: only its top and left
        // sides show.
        canvas.setPen(m_colorBorder, bw);
        canvas.frameRect(bw / 2, bw / 2, w - bw / 2 + 1, h - bw / 2 + 1);
    }

    const QString text = shownText();
    if (text.isEmpty())
        return;
    const QFontMetrics metrics(m_font.font, painter.device());
    const int textWidth = metrics.horizontalAdvance(text);
    // Centred by default; Left and Right sit 2 pixels inside the border. drawText takes a
    // baseline, hence the ascent added below.
    const int y = h / 2 - metrics.height() / 2;
    int x = w / 2 - textWidth / 2;
    if (m_alignment == TextAlignment::Left)
        x = bw + 2;
    else if (m_alignment == TextAlignment::Right)
        x = w - bw - textWidth - 2;
    painter.setFont(m_font.font);
    painter.setPen(toQColor(m_font.color));
    painter.drawText(x, y + metrics.ascent(), text);
}

void ProgressBar::paintEvent(QPaintEvent *)
{
    // The image is sized in device pixels and tagged with the ratio so paintTo can draw in widget
    // coordinates; it is reallocated only when the size or the ratio changes.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    if (m_bitmap.size() != pixels) {
        m_bitmap = QImage(pixels, QImage::Format_RGB32);
        m_bitmap.setDevicePixelRatio(ratio);
    }
    {
        // The inner scope ends the image's painter before the image is copied to the screen.
        QPainter bitmapPainter(&m_bitmap);
        paintTo(bitmapPainter);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, m_bitmap);
}

void ProgressBar::mouseReleaseEvent(QMouseEvent *event)
{
    PaintBoxBase::mouseReleaseEvent(event);
    // A click counts only when the left button is released inside the bar.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit onClick(this);
}
