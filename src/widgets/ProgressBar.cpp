#include "widgets/ProgressBar.h"

#include "platform/Conventions.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

TKel_progressbar::TKel_progressbar(QWidget *parent)
    : TKel_Custom_PaintBox(parent), m_font{defaultKelFont().font, clBackground}
{
    QWidget::setFont(m_font.font);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(150, 18);
}

void TKel_progressbar::repaintNow()
{
    // Paints before returning when the bar is on screen, so a long loop on the GUI thread shows every
    // value even before it lets pending events run.
    repaint();
}

void TKel_progressbar::setMin(double value)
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

void TKel_progressbar::setMax(double value)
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

void TKel_progressbar::setPosition(double value)
{
    m_position = value;
    if (m_position > m_max)
        m_position = m_max;
    if (m_position < m_min)
        m_position = m_min;
    repaintNow();
}

void TKel_progressbar::setColorBack(TColor value)
{
    if (storeIfChanged(m_colorBack, value))
        update();
}

void TKel_progressbar::setColorStart(TColor value)
{
    if (storeIfChanged(m_colorStart, value))
        update();
}

void TKel_progressbar::setColorEnd(TColor value)
{
    if (storeIfChanged(m_colorEnd, value))
        repaintNow();
}

void TKel_progressbar::setValueAsText(bool value)
{
    if (storeIfChanged(m_valueAsText, value))
        update();
}

void TKel_progressbar::setAddToText(const QString &value)
{
    if (storeIfChanged(m_addToText, value))
        update();
}

void TKel_progressbar::setVertical(bool value)
{
    if (storeIfChanged(m_vertical, value))
        repaintNow();
}

void TKel_progressbar::setBorderWidth(int value)
{
    if (storeIfChanged(m_borderWidth, value))
        update();
}

void TKel_progressbar::setColorBorder(TColor value)
{
    if (storeIfChanged(m_colorBorder, value))
        update();
}

void TKel_progressbar::setAlignment(TextAlignment value)
{
    m_alignment = value;
    update();
}

void TKel_progressbar::setCaption(const QString &value)
{
    m_caption = value;
    update();
}

void TKel_progressbar::setSteps(int value)
{
    if (value < 0)
        value = 0;
    if (storeIfChanged(m_steps, value))
        update();
}

void TKel_progressbar::setFont(const KelFont &value)
{
    m_font = value;
    QWidget::setFont(m_font.font);
    update();
}

double TKel_progressbar::filledFraction() const
{
    if (m_max == m_min || m_position <= m_min)
        return 0;
    double f = (m_position - m_min) / (m_max - m_min);
    if (m_steps > 0)
        f = double(roundHalfEven(m_steps * f)) / m_steps;
    return std::isfinite(f) ? f : 0;
}

QString TKel_progressbar::shownText() const
{
    if (m_valueAsText && height() > 0)
        return QString::number(m_position, 'f', 2).replace(u'.', DecimalSeparator) + m_addToText;
    return m_caption;
}

void TKel_progressbar::paintTo(QPainter &painter)
{
    if (m_borderWidth < 0)
        m_borderWidth = 0;
    const int w = width();
    const int h = height();
    const int bw = m_borderWidth;
    const double f = filledFraction();

    KelCanvas canvas(painter);
    const CanvasRect whole{0, 0, w, h};
    if (m_vertical)
        GradientFill(canvas, whole, m_colorEnd, m_colorStart, TGradientStyle::gsVertical);
    else
        GradientFill(canvas, whole, m_colorStart, m_colorEnd, TGradientStyle::gsHorizontal);

    canvas.setBrushColor(m_colorBack);
    if (m_vertical)
        canvas.fillRect(0, 0, w, int(roundHalfEven(h * (1 - f))));
    else
        canvas.fillRect(int(roundHalfEven(w * f)), 0, w, h);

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

void TKel_progressbar::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    if (m_bitmap.size() != pixels) {
        m_bitmap = QImage(pixels, QImage::Format_RGB32);
        m_bitmap.setDevicePixelRatio(ratio);
    }
    {
        QPainter bitmapPainter(&m_bitmap);
        paintTo(bitmapPainter);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, m_bitmap);
}

void TKel_progressbar::mouseReleaseEvent(QMouseEvent *event)
{
    TKel_Custom_PaintBox::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit OnClick(this);
}
