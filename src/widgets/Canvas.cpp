/*
 * Carries out the geometry rule declared with Canvas by reducing rectangles and axis-aligned lines
 * to band, an inclusive pixel fill, after pulling their exclusive ends in by one. Diagonal lines,
 * ellipses and rounded outlines go to QPainter with a fresh pen, which stays set on the painter
 * afterwards.
 */
#include "widgets/Canvas.h"

#include <QPainter>

#include <algorithm>

Canvas::Canvas(QPainter &painter) : m_painter(painter)
{
    // Aliased drawing keeps every edge on whole pixels, which the exclusive-end rule depends on.
    m_painter.setRenderHint(QPainter::Antialiasing, false);
}

void Canvas::setPen(ColorValue color, int width)
{
    setPenColor(color);
    setPenWidth(width);
}

void Canvas::setBrushColor(ColorValue color)
{
    m_brushColor = color;
    m_brushClear = false;
}

void Canvas::moveTo(int x, int y)
{
    m_penPosition = QPoint(x, y);
}

void Canvas::lineTo(int x, int y)
{
    line(m_penPosition.x(), m_penPosition.y(), x, y);
    m_penPosition = QPoint(x, y);
}

void Canvas::band(int x1, int y1, int x2, int y2, ColorValue color)
{
    if (x2 < x1 || y2 < y1)
        return;
    // Both ends are inclusive, so band(2, 3, 2, 3) fills one pixel; an inverted range paints
    // nothing.
    m_painter.fillRect(x1, y1, x2 - x1 + 1, y2 - y1 + 1, toQColor(color));
}

void Canvas::penBand(int x1, int y1, int x2, int y2)
{
    // A wide pen is centred on the run; an even width puts its extra pixel on the inner side.
    const int before = (m_penWidth - 1) / 2;
    // With width 4 on a run x 10..20 at y 5: before is 1 and after 2, so the band covers x 9..22
    // and y 4..7.
    const int after = m_penWidth / 2;
    band(std::min(x1, x2) - before, std::min(y1, y2) - before, std::max(x1, x2) + after, std::max(y1, y2) + after,
         m_penColor);
}

void Canvas::line(int x1, int y1, int x2, int y2)
{
    // The pen position moves even for a zero-length line, so chains of lineTo stay continuous.
    m_penPosition = QPoint(x2, y2);
    if (x1 == x2 && y1 == y2)
        return;
    if (x1 == x2) {
        // The end is pulled one pixel toward the start: (5, 0)-(5, 10) covers y 0..9, and (5,
        // 10)-(5, 0) covers y 1..10.
        penBand(x1, y1, x2, y2 > y1 ? y2 - 1 : y2 + 1);
        return;
    }
    if (y1 == y2) {
        penBand(x1, y1, x2 > x1 ? x2 - 1 : x2 + 1, y2);
        return;
    }
    // Qt's flat cap leaves out the end point of an aliased line, as the rule wants.
    QPen pen(toQColor(m_penColor));
    pen.setWidth(m_penWidth);
    pen.setCapStyle(Qt::FlatCap);
    m_painter.setPen(pen);
    m_painter.drawLine(x1, y1, x2, y2);
}

void Canvas::fillRect(int x1, int y1, int x2, int y2)
{
    // Exclusive ends become band's inclusive ones: (0, 0)-(10, 10) fills 0..9 each way; a clear
    // brush paints nothing.
    if (!m_brushClear)
        band(x1, y1, x2 - 1, y2 - 1, m_brushColor);
}

void Canvas::frameRect(int x1, int y1, int x2, int y2)
{
    if (x2 <= x1 || y2 <= y1)
        return;
    penBand(x1, y1, x2 - 1, y1);
    penBand(x1, y2 - 1, x2 - 1, y2 - 1);
    penBand(x1, y1, x1, y2 - 1);
    penBand(x2 - 1, y1, x2 - 1, y2 - 1);
}

void Canvas::rectangle(int x1, int y1, int x2, int y2)
{
    fillRect(x1, y1, x2, y2);
    frameRect(x1, y1, x2, y2);
}

void Canvas::ellipse(int x1, int y1, int x2, int y2)
{
    if (x2 <= x1 || y2 <= y1)
        return;
    QPen pen(toQColor(m_penColor));
    pen.setWidth(m_penWidth);
    m_painter.setPen(pen);
    m_painter.setBrush(m_brushClear ? QBrush(Qt::NoBrush) : QBrush(toQColor(m_brushColor)));
    // An aliased outline of a QRectF(x, y, w, h) covers x..x+w, hence the one taken off.
    m_painter.drawEllipse(QRectF(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void Canvas::roundRectOutline(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight)
{
    if (x2 <= x1 || y2 <= y1)
        return;
    QPen pen(toQColor(m_penColor));
    pen.setWidth(m_penWidth);
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
    // Qt takes radii, so each corner size is halved: a cornerWidth of 8 gives a radius of 4.
    m_painter.drawRoundedRect(QRectF(x1, y1, x2 - x1 - 1, y2 - y1 - 1), cornerWidth / 2.0, cornerHeight / 2.0);
}
