/*
 * Draws one list row of TKel_listbox. The line's text first loses its disable mark and its hidden
 * parts. Background layers are then painted in order: the base or mouse-over colour, the selected
 * or alternating colour, the picture, and the progress bar. Finally the text is cut at the column
 * separator and drawn column by column, with a separator line after each; widths come from
 * m_columnWidths, and pieces beyond them use the default width.
 */
#include "components/Conventions.h"
#include "widgets/Kel_listbox.h"

#include <QPainter>

void TKel_listbox::paintRow(QPainter &painter, int row, const QRect &rect) const
{
    QString text = shownLine(row);
    const QString &disableString = m_lines->DisableString;
    const bool disabled = !disableString.isEmpty() && text.startsWith(disableString);
    if (disabled)
        text.remove(0, disableString.size());
    // The end part is cut first, then the begin part from what remains. With "#" and ":" as the
    // markers, "x:y#z" becomes "x:y" and then "y".
    if (!m_hideEndAfter.isEmpty() && text.contains(m_hideEndAfter))
        text.truncate(text.indexOf(m_hideEndAfter));
    if (!m_hideBeginTo.isEmpty() && text.contains(m_hideBeginTo))
        text.remove(0, text.indexOf(m_hideBeginTo) + m_hideBeginTo.size());

    KelCanvas canvas(painter);
    KelFont font = m_mouseIsOver ? m_fontMouseOver : m_font;
    canvas.setBrushColor(m_mouseIsOver ? m_mouseOverColor : m_color);
    canvas.fillRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
    if (m_lines->selectedRow() == row) {
        canvas.setBrushColor(m_lineColorSelected);
        canvas.fillRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
        font = m_fontSelected;
    } else {
        // A row that is not selected keeps the mouse-over face but always takes the normal font's
        // colour.
        font.color = m_font.color;
        if (m_lineColoring) {
            // Row 0 counts as even.
            canvas.setBrushColor(row % 2 == 1 ? m_lineColorOdd : m_lineColorEven);
            canvas.fillRect(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
        }
    }
    if (!m_picture.isNull())
        painter.drawPixmap(rect.topLeft(), m_picture, rect);

    const int progress = m_lines->GetProgress(row);
    if (m_showProgress && progress >= 0) {
        // The bar is that percent of the row width, rounded half to even, minus one: a 200-pixel
        // row at 50 gives a 99-pixel bar. A negative progress means the row has no bar.
        const int barWidth = static_cast<int>(roundHalfEven(rect.width() / 100.0 * progress)) - 1;
        canvas.setBrushColor(m_progressColor);
        canvas.fillRect(rect.left(), rect.top(), rect.left() + barWidth, rect.bottom());
    }
    // The disabled font wins over both the selected and the mouse-over font.
    if (disabled)
        font = m_fontDisabled;

    painter.setFont(font.font);
    painter.setPen(toQColor(font.color));
    const QString &separator = m_lines->ColumnSeparator;
    const int baseline = rect.top() + m_ascent;
    int x = rect.left();
    for (int column = 0;; ++column) {
        const qsizetype end = separator.isEmpty() ? -1 : text.indexOf(separator);
        if (end < 0) {
            painter.drawText(x, baseline, text);
            drawColumnLine(canvas, x, rect);
            break;
        }
        const QString piece = text.left(end);
        text.remove(0, end + separator.size());
        if (column < m_columnWidths.size()) {
            const int width = m_columnWidths.at(column);
            painter.save();
            // The clip is the column width less 2, so text stays clear of the separator line at
            // the column's right edge; set widths below 2 show nothing.
            painter.setClipRect(QRect(x, rect.top(), std::max(width - 2, 0), rect.height()), Qt::IntersectClip);
            painter.drawText(x + 1, baseline, piece);
            painter.restore();
            x += width;
        } else {
            // Columns beyond the set widths are drawn unclipped and advance by the default width.
            painter.drawText(x, baseline, piece);
            x += m_defaultColumnWidth;
        }
        drawColumnLine(canvas, x, rect);
    }
}

void TKel_listbox::drawColumnLine(KelCanvas &canvas, int x, const QRect &rect) const
{
    // Colours are compared as RGB, so a named system colour equal to the background also counts as
    // a match, and then no line is drawn.
    if (ColorToRGB(m_columnSepColor) == ColorToRGB(m_color))
        return;
    canvas.setPen(m_columnSepColor, 1);
    canvas.line(x - 1, rect.top(), x - 1, rect.bottom() + 1);
}
