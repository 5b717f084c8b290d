#pragma once

// A drawing surface over a QPainter with the component library's geometry rule: a rectangle
// (x1, y1)-(x2, y2) covers the pixels x1..x2-1 and y1..y2-1 (a filled rectangle paints exactly those,
// an outline runs along its outermost pixels), and a line from (x1, y1) to (x2, y2) leaves out its end
// point. Like the drawing routines it serves, it keeps a current pen and brush that one routine hands
// on to the next (gradientFill leaves the pen in the colour of its last run).

#include "widgets/Colors.h"

#include <QPoint>

class QPainter;

class Canvas
{
public:
    explicit Canvas(QPainter &painter);

    QPainter &painter() const { return m_painter; }

    ColorValue penColor() const { return m_penColor; }
    int penWidth() const { return m_penWidth; }
    ColorValue brushColor() const { return m_brushColor; }
    bool brushClear() const { return m_brushClear; }

    void setPenColor(ColorValue color) { m_penColor = color; }
    void setPenWidth(int width) { m_penWidth = width < 1 ? 1 : width; }
    void setPen(ColorValue color, int width);
    void setBrushColor(ColorValue color);
    void setBrushClear() { m_brushClear = true; }

    void moveTo(int x, int y);
    void lineTo(int x, int y); // from the pen position, which then moves to (x, y)
    void line(int x1, int y1, int x2, int y2);

    void fillRect(int x1, int y1, int x2, int y2);  // the brush only
    void frameRect(int x1, int y1, int x2, int y2); // the pen only, along the outermost pixels
    void rectangle(int x1, int y1, int x2, int y2); // filled with the brush unless clear, outlined with the pen
    void ellipse(int x1, int y1, int x2, int y2);   // filled with the brush unless clear, outlined with the pen
    void roundRectOutline(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);

private:
    void band(int x1, int y1, int x2, int y2, ColorValue color); // fills x1..x2, y1..y2 inclusive
    void penBand(int x1, int y1, int x2, int y2);            // a pen-wide band around an axis-aligned run

    QPainter &m_painter;
    ColorValue m_penColor = clBlack;
    int m_penWidth = 1;
    ColorValue m_brushColor = clWhite;
    bool m_brushClear = false;
    QPoint m_penPosition;
};
