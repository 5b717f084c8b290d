/*
 * Draws each line of text once into a row-sized image and returns the cached image while text,
 * background and ink match. setStyle clears every row when the look changes, and setCapacity
 * bounds how many rows are kept.
 */
#include "widgets/ScrollListRows.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

void ScrollListRows::setStyle(const QFont &font, const QColor &textColor, int rowHeight, int width)
{
    // The key holds no font or size, so any style change must drop the rows.
    if (font == m_font && textColor == m_textColor && rowHeight == m_rowHeight && width == m_width)
        return;
    m_rows.clear();
    m_font = font;
    m_textColor = textColor;
    m_rowHeight = rowHeight;
    m_width = width;
    m_ascent = QFontMetrics(font).ascent();
}

void ScrollListRows::setCapacity(int rows)
{
    // Each row costs 1, so this is a row count; at least 1 keeps a new row.
    m_rows.setMaxCost(std::max(rows, 1));
}

const QImage &ScrollListRows::row(const QString &text, const QColor &background, const std::optional<QColor> &textColor)
{
    const QColor ink = textColor.value_or(m_textColor);
    const Key key{text, background.rgb(), ink.rgb()};
    if (const QImage *cached = m_rows.object(key))
        return *cached;
    auto *image = new QImage(std::max(m_width, 1), std::max(m_rowHeight, 1), QImage::Format_RGB32);
    image->fill(background);
    QPainter painter(image);
    painter.setFont(m_font);
    painter.setPen(ink);
    // Drawn at the ascent, the text's top touches the row's top.
    painter.drawText(TextLeft, m_ascent, text);
    painter.end();
    m_rows.insert(key, image);
    return *m_rows.object(key);
}
