/*
 * Keeps the lines of a scrolling text list, together with the current item, a range selection and
 * the window of visible lines. Add splits incoming text into lines, wraps them to the painted
 * width and drops the oldest lines beyond maxLineCount. layout turns a height into the visible
 * window around the current item. rows, hitTest and thumbSpan read that window, so layout has to
 * run before them after each change. fillDirection decides on which edge the last visible line
 * sits, and the key targets turn round with it.
 */
#include "widgetmodels/ScrollListModel.h"

#include "platform/Conventions.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int NoWrapBitmapWidth = 32; // a bitmap this narrow or narrower never wraps
constexpr int MinimumPiece = 4;

// Blanks and control characters off both ends.
QString trimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= u' ')
        ++first;
    while (last > first && text[last - 1].unicode() <= u' ')
        --last;
    return text.mid(first, last - first);
}

} // namespace

bool ScrollListModel::setItemIndex(int v)
{
    if (v == m_itemIndex)
        return false;
    m_itemIndex = v;
    if (v < 0 && Count() > 0)
        m_itemIndex = 0;
    if (m_itemIndex > Count() - 1)
        m_itemIndex = Count() - 1;
    if (m_visibleFirst >= m_itemIndex && m_visibleFirst > 0)
        --m_visibleFirst;
    return true;
}

int ScrollListModel::SelectionStart() const
{
    return m_selectionStart >= 0 ? m_selectionStart : m_itemIndex;
}

int ScrollListModel::SelectionEnd() const
{
    if (m_selectionEnd >= 0)
        return m_selectionEnd;
    return m_selectionStart >= 0 ? m_selectionStart : m_itemIndex;
}

bool ScrollListModel::setSelectionStart(int v)
{
    if (v < -1 || v >= Count())
        return false;
    m_selectionStart = v;
    m_selectionEnd = -1;
    return true;
}

bool ScrollListModel::setSelectionEnd(int v)
{
    if (v < -1 || v >= Count())
        return false;
    m_selectionEnd = v;
    return true;
}

void ScrollListModel::ClearSelection()
{
    m_selectionStart = 0;
    m_selectionEnd = -1;
}

bool ScrollListModel::isSelected(int line) const
{
    const int lo = std::min(m_selectionStart, m_selectionEnd);
    const int hi = std::max(m_selectionStart, m_selectionEnd);
    // A -1 at either end makes lo negative, so a start without an end selects nothing; start 5
    // with end 3 selects 3, 4 and 5.
    return lo >= 0 && line >= lo && line <= hi;
}

bool ScrollListModel::rangeSelectionStep(bool shiftHeld)
{
    if (shiftHeld) {
        // The first step with shift held anchors the range at the current item; later steps only
        // move its end.
        if (!m_shiftDown) {
            m_shiftDown = true;
            m_selectionStart = m_itemIndex;
        }
        m_selectionEnd = m_itemIndex;
        return true;
    }
    if (m_shiftDown) {
        // On release the end is set once more to the current item, and the step reports false.
        m_selectionEnd = m_itemIndex;
        m_shiftDown = false;
    }
    return false;
}

void ScrollListModel::Add(const QString &text, int bitmapWidth, const MeasureText &measure)
{
    for (const QString &line : splitLines(text)) {
        // Lines are not wrapped when wrapping is off or the bitmap is 32 pixels wide or less.
        if (!WrapText || bitmapWidth <= NoWrapBitmapWidth)
            Lines.append(line);
        else
            Lines.append(wrapLine(line, bitmapWidth, measure));
    }
    // The cap also holds while the list is not painted (a hidden log window), so memory stays bounded.
    applyCap();
    m_itemIndex = Count() - 1;
}

QStringList ScrollListModel::splitLines(const QString &text)
{
    QString breaks = text;
    // CRLF becomes one break before single LFs turn into CR, so it does not count twice:
    // "a\r\nb\n" splits into "a", "b" and a trailing empty piece that is dropped. An empty text
    // gives no lines.
    breaks.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    breaks.replace(u'\n', u'\r');
    QStringList lines = breaks.split(u'\r');
    // The piece after the last break is a line only when it holds something.
    if (lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList ScrollListModel::wrapLine(const QString &line, int bitmapWidth, const MeasureText &measure)
{
    QStringList pieces;
    QString s = line;
    const int available = bitmapWidth - ScrollBarWidth;
    int j = MinimumPiece;
    while (j < s.size()) {
        // The piece grows from MinimumPiece characters until it, plus one sample character,
        // reaches the width left beside the scroll bar; there it is cut and the rest is trimmed.
        // Lines of MinimumPiece characters or fewer are never cut.
        if (measure(s.left(j) + u'#') >= available) {
            pieces.append(s.left(j));
            s = trimBlanks(s.mid(j));
            j = MinimumPiece;
        } else {
            ++j;
        }
    }
    if (!s.isEmpty())
        pieces.append(s);
    return pieces;
}

void ScrollListModel::applyCap()
{
    // A maxLineCount of 0 or less means no cap; otherwise the oldest lines go, so 1005 lines under
    // a cap of 1000 lose the first five.
    if (maxLineCount > 0 && Count() > maxLineCount)
        Lines.remove(0, Count() - maxLineCount);
    if (m_itemIndex > Count() - 1)
        m_itemIndex = Count() - 1;
}

void ScrollListModel::layout(int height, int rowHeight)
{
    // rowHeight is taken as at least 1 so the division is never by zero; a height of 100 with rows
    // of 16 gives 6 lines.
    m_visibleLines = height / std::max(rowHeight, 1);
    applyCap();

    const int n = Count();
    const int v = m_visibleLines;
    const int i = m_itemIndex;
    int f = m_visibleFirst;
    int l = f + v;
    if (l > n - 1) {
        l = n - 1;
        f = n - v - 1;
    }
    if (i >= 0) {
        // The first item pins the window to the top and the last item to the bottom; any other
        // item outside the window moves the nearer edge onto it.
        if (i == 0) {
            f = 0;
            l = v;
        } else if (i == n - 1) {
            l = i;
            f = i - v;
        } else {
            if (i < f) {
                f = i;
                l = i + v;
            }
            if (i > l) {
                l = i;
                f = i - v;
            }
        }
    }
    if (l > n - 1) {
        f = n - v;
        l = n - 1;
    }
    m_visibleFirst = f;
    m_visibleLast = l;
}

QList<ScrollListModel::Row> ScrollListModel::rows(int height, int rowHeight) const
{
    QList<Row> result;
    const bool fromTop = fillDirection == FillDirection::dirFromTop;
    int y = fromTop ? height - rowHeight : 0;
    // Rows run from the last visible line back to the first. With dirFromTop the last one sits at
    // y = height - rowHeight and earlier ones above it; otherwise it sits at y 0 and earlier ones
    // below.
    for (int i = m_visibleLast; i >= m_visibleFirst; --i) {
        if (i < 0 || i >= Count())
            continue;
        result.append({i, y});
        y += fromTop ? -rowHeight : rowHeight;
    }
    return result;
}

std::optional<int> ScrollListModel::scrollUpTarget(int n) const
{
    // There is no target when the item already sits at that end; the target is not clamped here,
    // and setItemIndex clamps an overshoot.
    if (fillDirection == FillDirection::dirFromTop)
        return m_itemIndex > 0 ? std::optional<int>(m_itemIndex - n) : std::nullopt;
    return m_itemIndex < Count() - 1 ? std::optional<int>(m_itemIndex + n) : std::nullopt;
}

std::optional<int> ScrollListModel::scrollDownTarget(int n) const
{
    if (fillDirection == FillDirection::dirFromTop)
        return m_itemIndex < Count() - 1 ? std::optional<int>(m_itemIndex + n) : std::nullopt;
    return m_itemIndex > 0 ? std::optional<int>(m_itemIndex - n) : std::nullopt;
}

int ScrollListModel::pageDownTarget() const
{
    return fillDirection == FillDirection::dirFromTop ? m_itemIndex + m_visibleLines : m_itemIndex - m_visibleLines;
}

int ScrollListModel::pageUpTarget() const
{
    return fillDirection == FillDirection::dirFromTop ? m_itemIndex - m_visibleLines : m_itemIndex + m_visibleLines;
}

int ScrollListModel::homeTarget() const
{
    return fillDirection == FillDirection::dirFromTop ? 0 : Count() - 1;
}

int ScrollListModel::endTarget() const
{
    return fillDirection == FillDirection::dirFromTop ? Count() - 1 : 0;
}

std::optional<int> ScrollListModel::hitTest(int y, int height, int rowHeight) const
{
    const bool fromTop = fillDirection == FillDirection::dirFromTop;
    int y0 = fromTop ? height - rowHeight : 0;
    for (int i = m_visibleLast; i >= m_visibleFirst; --i) {
        if (y0 < y && y < y0 + rowHeight)
            return i;
        y0 += fromTop ? -rowHeight : rowHeight;
    }
    return std::nullopt;
}

std::optional<ScrollListModel::Span> ScrollListModel::thumbSpan(int height) const
{
    const int n = Count();
    // Fewer than two lines give no thumb, which also keeps n - 1 from being 0.
    if (n < 2)
        return std::nullopt;
    int a = static_cast<int>(std::trunc(double(m_visibleFirst) / (n - 1) * height));
    int b = static_cast<int>(std::trunc(double(m_visibleLast) / (n - 1) * height));
    if (fillDirection == FillDirection::dirFromBottom) {
        a = height - a;
        b = height - b;
    }
    // Newest lines at the top turn the window's edges round; the thumb still runs from top to bottom.
    return Span{std::min(a, b), std::max(a, b)};
}

ScrollListModel::Span ScrollListModel::withMinimumHeight(Span span)
{
    if (span.bottom - span.top < ScrollBarHeightMin) {
        // A short thumb grows upward from its bottom edge, but its top never goes above 1.
        span.top = span.bottom - ScrollBarHeightMin;
        if (span.top < 1)
            span.top = 1;
    }
    return span;
}

int ScrollListModel::dragRows(int distance, int height) const
{
    if (height <= 0)
        return 0;
    // Count() / height is lines per pixel, so with 200 lines on 400 pixels a drag of 30 pixels
    // moves 15 rows; the sign of the distance is dropped.
    return static_cast<int>(roundHalfEven(double(std::abs(distance)) * Count() / height));
}
