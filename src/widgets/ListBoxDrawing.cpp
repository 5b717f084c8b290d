/*
 * Draws the rows of a ListBox and finds the text a row cuts off. Each row's line goes through
 * shownText, which strips the disable marker and the hidden head and tail, then through cellsOf,
 * which splits it at the column separator into cells with positions and clip widths. paintRow
 * paints the backgrounds, the progress bar, the cell text and the column lines from these cells.
 * clippedCellText repeats the same split, so it measures the cell under a point exactly as it was
 * drawn, with the same rowFont.
 */
#include "platform/Conventions.h"
#include "widgets/ListBox.h"

#include <QPainter>

#include <limits>

QString ListBox::shownText(int row, bool &disabled) const
{
    QString text = shownLine(row);
    const QString &disableString = m_lines->DisableString;
    // A row is disabled only when a non-empty DisableString starts its text; that prefix is then
    // removed, so it is never drawn.
    disabled = !disableString.isEmpty() && text.startsWith(disableString);
    if (disabled)
        text.remove(0, disableString.size());
    // The tail is cut before the head, so the head marker is searched only in what remains:
    // "a|b#c" with "#" as end marker and "|" as begin marker becomes "a|b", then "b".
    if (!m_hideEndAfter.isEmpty() && text.contains(m_hideEndAfter))
        text.truncate(text.indexOf(m_hideEndAfter));
    if (!m_hideBeginTo.isEmpty() && text.contains(m_hideBeginTo))
        text.remove(0, text.indexOf(m_hideBeginTo) + m_hideBeginTo.size());
    return text;
}

QList<ListBox::Cell> ListBox::cellsOf(QString text, int left) const
{
    QList<Cell> cells;
    const QString &separator = m_lines->columnSeparator;
    int x = left;
    // Each separator closes one cell. The text after the last separator, or all of it when the
    // separator is empty, becomes the final cell, with no clip.
    for (int column = 0;; ++column) {
        const qsizetype end = separator.isEmpty() ? -1 : text.indexOf(separator);
        if (end < 0) {
            cells.append({text, x, x, -1});
            break;
        }
        const QString piece = text.left(end);
        text.remove(0, end + separator.size());
        // A column of set width draws its text one pixel in and clips it to width - 2, never
        // negative: width 50 at x 10 gives text at 11 clipped to 48. Columns past m_columnWidths
        // advance by m_defaultColumnWidth and are not clipped.
        if (column < m_columnWidths.size()) {
            const int width = m_columnWidths.at(column);
            cells.append({piece, x, x + 1, std::max(width - 2, 0)});
            x += width;
        } else {
            cells.append({piece, x, x, -1});
            x += m_defaultColumnWidth;
        }
    }
    return cells;
}

ComponentFont ListBox::rowFont(int row, bool disabled) const
{
    if (disabled)
        return m_fontDisabled;
    // Selection wins over hover; the hover font keeps the normal font's colour.
    if (m_lines->selectedRow() == row)
        return m_fontSelected;
    ComponentFont font = m_mouseIsOver ? m_fontMouseOver : m_font;
    font.color = m_font.color;
    return font;
}

void ListBox::paintRow(QPainter &painter, int row, const QRect &rect) const
{
    bool disabled = false;
    const QString text = shownText(row, disabled);

    Canvas canvas(painter);
    canvas.setBrushColor(m_mouseIsOver ? m_mouseOverColor : m_color);
    // The last two arguments are far edges, one past QRect's inclusive right() and bottom().
    canvas.fillRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
    if (m_lines->selectedRow() == row) {
        canvas.setBrushColor(m_lineColorSelected);
        canvas.fillRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
    } else if (m_lineColoring) {
        // Rows count from 0, so rows 1, 3, 5 take the odd colour.
        canvas.setBrushColor(row % 2 == 1 ? m_lineColorOdd : m_lineColorEven);
        canvas.fillRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
    }
    if (!m_picture.isNull())
        painter.drawPixmap(rect.topLeft(), m_picture, rect);

    const int progress = m_lines->getProgress(row);
    if (m_showProgress && progress >= 0) {
        // progress is a percentage, and a negative value means no bar. At width 150 and 33%, 49.5
        // rounds half-even to 50, so the bar ends at left + 49.
        const int barWidth = static_cast<int>(roundHalfEven(rect.width() / 100.0 * progress)) - 1;
        canvas.setBrushColor(m_progressColor);
        canvas.fillRect(rect.left(), rect.top(), rect.left() + barWidth, rect.bottom());
    }

    const ComponentFont font = rowFont(row, disabled);
    painter.setFont(font.font);
    painter.setPen(toQColor(font.color));
    const int baseline = rect.top() + m_ascent;
    const QList<Cell> cells = cellsOf(text, rect.left());
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const Cell &cell = cells.at(i);
        if (cell.clipWidth >= 0) {
            painter.save();
            // IntersectClip keeps any clip already set on the painter; save and restore drop this
            // cell's clip before the next cell.
            painter.setClipRect(QRect(cell.left, rect.top(), cell.clipWidth, rect.height()), Qt::IntersectClip);
            painter.drawText(cell.textX, baseline, cell.text);
            painter.restore();
        } else {
            painter.drawText(cell.textX, baseline, cell.text);
        }
        // The line after each column; the last piece has its line at its start.
        const bool last = i + 1 == cells.size();
        drawColumnLine(canvas, last ? cell.left : cells.at(i + 1).left, rect);
    }
}

QString ListBox::clippedCellText(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return {};
    bool disabled = false;
    const QString text = shownText(index.row(), disabled);
    const QFontMetrics metrics(rowFont(index.row(), disabled).font);
    const QList<Cell> cells = cellsOf(text, visualRect(index).left());
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const Cell &cell = cells.at(i);
        // The last cell reaches to the right without end.
        const int end = i + 1 < cells.size() ? cells.at(i + 1).left : std::numeric_limits<int>::max();
        if (pos.x() < cell.left || pos.x() >= end)
            continue;
        // Only a column of a set width cuts its text off.
        const int right = cell.left + cell.clipWidth;
        // At left 10 and clip 48, the right edge is 58; text starting at 11 that is 50 px wide
        // ends at 61 and counts as cut.
        const bool cut = cell.clipWidth >= 0 && cell.textX + metrics.horizontalAdvance(cell.text) > right;
        return cut ? cell.text : QString();
    }
    return {};
}

void ListBox::drawColumnLine(Canvas &canvas, int x, const QRect &rect) const
{
    // No line is drawn when the separator colour has the background's RGB; otherwise it takes the
    // pixel column just left of x.
    if (colorToRGB(m_columnSepColor) == colorToRGB(m_color))
        return;
    canvas.setPen(m_columnSepColor, 1);
    canvas.line(x - 1, rect.top(), x - 1, rect.bottom() + 1);
}
