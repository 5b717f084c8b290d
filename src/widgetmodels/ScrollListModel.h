#pragma once

// The lines, the current line, the selection and the view window of the scrolling line list, with the
// arithmetic its painting, hit test, scrolling and thumb use. The widget ScrollList measures text,
// paints and fires the events; everything it decides lives here, so it is tested without painting.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

enum class FillDirection
{
    dirFromTop,
    dirFromBottom
};

class ScrollListModel
{
public:
    static constexpr int ScrollBarWidth = 8;     // fScrollBarWidth
    static constexpr int ScrollBarHeightMin = 8; // fScrollBarHeightMin: the shortest thumb
    static constexpr int DefaultMaxLineCount = 5000;

    // The width of a text in the list's font, in pixels.
    using MeasureText = std::function<int(const QString &)>;

    struct Row
    {
        int index; // line number
        int y;     // top of its row
    };

    struct Span
    {
        int top;
        int bottom;
    };

    int maxLineCount = DefaultMaxLineCount; // 0 or less: no limit
    FillDirection fillDirection = FillDirection::dirFromTop;
    bool WrapText = false;
    QStringList Lines;

    int Count() const { return static_cast<int>(Lines.size()); }

    int itemIndex() const { return m_itemIndex; }
    // The write rule: clamps to the lines and pulls the view window up by one row when the new index
    // reaches its top. False when v is the current index, so nothing happened.
    bool setItemIndex(int v);
    // Stores the index as it is, as Add and the hit test do.
    void storeItemIndex(int v) { m_itemIndex = v; }

    int visibleLines() const { return m_visibleLines; }
    int visibleFirst() const { return m_visibleFirst; }
    int visibleLast() const { return m_visibleLast; }

    // Reading falls back to the other end and then to the current line; see the widget's properties.
    int SelectionStart() const;
    int SelectionEnd() const;
    // Values from -1 to Count - 1 are taken (the start also drops the end); false otherwise.
    bool setSelectionStart(int v);
    bool setSelectionEnd(int v);
    void ClearSelection();
    bool isSelected(int line) const;
    // One step of Shift range selection, run before a key or click moves the current line. True when
    // the drawn selection changed.
    bool rangeSelectionStep(bool shiftHeld);

    // Appends the text's lines (wrapped to the width when WrapText is on), keeps maxLineCount and makes
    // the last line current.
    void Add(const QString &text, int bitmapWidth, const MeasureText &measure);
    // CR LF, CR and LF break lines; a final break adds no empty line and an empty text gives none.
    static QStringList splitLines(const QString &text);
    // Pieces of at least four characters, each as long as fits the width less the scroll bar.
    static QStringList wrapLine(const QString &line, int bitmapWidth, const MeasureText &measure);
    // Drops the oldest lines beyond maxLineCount and keeps the current line within the lines.
    void applyCap();

    // What a paint computes before drawing: the cap, the number of whole rows and the window of lines.
    void layout(int height, int rowHeight);
    // The lines to draw after layout, newest first, with the top of each row.
    QList<Row> rows(int height, int rowHeight) const;

    // The index a scroll of n rows asks for; empty when the current line is already at that edge.
    std::optional<int> scrollUpTarget(int n) const;
    std::optional<int> scrollDownTarget(int n) const;
    int pageDownTarget() const;
    int pageUpTarget() const;
    int homeTarget() const;
    int endTarget() const;

    // The line whose row holds y strictly inside it, counted through the view window; it may lie
    // outside the lines when the click falls on an empty row of a short list.
    std::optional<int> hitTest(int y, int height, int rowHeight) const;

    // The thumb's span over the view window (at least two lines), top above bottom.
    std::optional<Span> thumbSpan(int height) const;
    // The span as drawn: extended upward to the shortest thumb, but never above y = 1.
    static Span withMinimumHeight(Span span);
    // Rows a thumb drag of distance pixels moves, to the nearest integer.
    int dragRows(int distance, int height) const;

private:
    int m_itemIndex = -1;
    int m_visibleLines = 0;
    int m_visibleFirst = 0;
    int m_visibleLast = 0;
    int m_selectionStart = -1;
    int m_selectionEnd = -1;
    bool m_shiftDown = false;
};
