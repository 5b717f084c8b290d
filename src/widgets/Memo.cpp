/*
 * A QPlainTextEdit with a component-style look and a line-based API. Colours and fonts reach the
 * palette and the widget font through applyLook. Entering the widget swaps in the mouse-over
 * colour and font, and leaving restores the saved pair. Each text change goes through
 * textChangedHandler, which trims the text to m_maxLines and emits onChange. Lines count from 0
 * and columns from 1, while Qt's positions inside a block count from 0.
 */
#include "widgets/Memo.h"

#include "widgets/ToolTipText.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int InitialTabWidth = 8;
constexpr int KeptHeadLines = 3; // a caret on these lines trims from the end instead

} // namespace

Memo::Memo(QWidget *parent)
    : QPlainTextEdit(parent), m_font(defaultComponentFont()), m_fontMouseOver(m_font), m_savedFont(m_font)
{
    // With the mouse-over colour equal to the normal colour, enterEvent changes nothing until the
    // mouse-over colour is set to something else.
    m_mouseOverColor = m_color;
    m_savedColor = m_color;
    applyLook(m_color, m_font);
    // Runs after applyLook, so the tab distance is measured with the applied font.
    setTabWidth(InitialTabWidth);
    connect(this, &QPlainTextEdit::textChanged, this, &Memo::textChangedHandler);
    // actionTriggered comes before the scroll bar moves.
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { emit onHScroll(this); });
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { emit onVScroll(this); });
}

QString Memo::Version() const
{
    return QStringLiteral(QUILLSTOW_VERSION_TEXT);
}

void Memo::applyLook(ColorValue color, const ComponentFont &font)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, toQColor(color));
    palette.setColor(QPalette::Text, toQColor(font.color));
    setPalette(palette);
    // Qualified because Memo::setFont takes a ComponentFont and hides the base QFont setter.
    QPlainTextEdit::setFont(font.font);
    viewport()->update();
}

void Memo::setColor(ColorValue value)
{
    m_color = value;
    applyLook(m_color, m_font);
}

void Memo::setFont(const ComponentFont &value)
{
    m_font = value;
    applyLook(m_color, m_font);
}

void Memo::setFontMouseOver(const ComponentFont &value)
{
    m_fontMouseOver = value;
    viewport()->update();
}

void Memo::setMaxLines(int value)
{
    // 1, 2 and negative values are ignored. 0 means no limit. A new limit trims at once and emits
    // onChange.
    if (value == m_maxLines || value == 1 || value == 2 || value < 0)
        return;
    m_maxLines = value;
    textChangedHandler();
}

int Memo::lineCount() const
{
    return document()->blockCount();
}

QString Memo::lineText(int index) const
{
    return document()->findBlockByNumber(index).text();
}

void Memo::textChangedHandler()
{
    if (m_trimming)
        return;
    applyLineLimit();
    emit onChange(this);
}

void Memo::applyLineLimit()
{
    const int count = lineCount();
    if (m_maxLines <= 0 || count <= m_maxLines)
        return;
    // The removal below fires textChanged again; m_trimming makes that call return early, so
    // onChange is emitted once.
    m_trimming = true;
    QTextCursor cursor(document());
    if (Line() < KeptHeadLines) {
        // Drop the tail, from the end of the last kept line.
        cursor.setPosition(document()->findBlockByNumber(m_maxLines - 1).position() +
                           document()->findBlockByNumber(m_maxLines - 1).length() - 1);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        moveCursor(QTextCursor::Start);
    } else {
        // Drop the head, up to the start of the first kept line.
        cursor.setPosition(document()->findBlockByNumber(count - m_maxLines).position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        moveCursor(QTextCursor::End);
    }
    m_trimming = false;
}

void Memo::SetPos(int Col, int Line)
{
    // Both coordinates are clamped; length - 1 leaves out the block separator, so Col 100 on "abc"
    // puts the caret after "c".
    const QTextBlock block = document()->findBlockByNumber(std::clamp(Line, 0, lineCount() - 1));
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + std::clamp(Col - 1, 0, block.length() - 1));
    setTextCursor(cursor);
}

int Memo::Line() const
{
    return textCursor().blockNumber();
}

void Memo::setLine(int value)
{
    SetPos(Col(), value);
}

int Memo::Col() const
{
    return textCursor().positionInBlock() + 1;
}

void Memo::setCol(int value)
{
    SetPos(value, Line());
}

int Memo::topIndex() const
{
    return firstVisibleBlock().blockNumber();
}

int Memo::visibleLines() const
{
    const QRect area = viewport()->rect();
    // The block number at a point just above the viewport's bottom edge, counted from the start of
    // the document, not from topIndex.
    return cursorForPosition(QPoint(area.left() + 1, area.bottom() + 1 - 2)).blockNumber();
}

void Memo::Insert(int Index, const QString &LineText)
{
    QTextCursor cursor(document());
    // An index at or past the end adds a new last line. A negative index inserts before the first
    // line.
    if (Index >= lineCount()) {
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("\n") + LineText);
        return;
    }
    cursor.setPosition(document()->findBlockByNumber(std::max(Index, 0)).position());
    cursor.insertText(LineText + QStringLiteral("\n"));
}

void Memo::ScrollToBottom()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void Memo::ScrollToTop()
{
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void Memo::setTabWidth(int i)
{
    // Tab is typed into the text even when the width is unchanged.
    setTabChangesFocus(false);
    if (i == m_tabWidth)
        return;
    m_tabWidth = i;
    const QFontMetricsF metrics(font());
    // The width counts quarter average characters: 8 with a 7 px average gives 14 px.
    setTabStopDistance(i * metrics.averageCharWidth() / 4);
}

int Memo::FindText(const QString &ALookForThis, int AStartFrom, bool ASetSelStart)
{
    const QString text = toPlainText();
    // AStartFrom counts from 1; values outside 1..size-1 search from the start. The result counts
    // from where the search began: "world" in "hello world" from 3 gives 5. A search for an empty
    // string gives 0.
    const bool fromStart = AStartFrom > 0 && AStartFrom < text.size();
    const qsizetype offset = fromStart ? AStartFrom - 1 : 0;
    const qsizetype index = text.indexOf(ALookForThis, offset, Qt::CaseSensitive);
    if (index < 0 || ALookForThis.isEmpty())
        return 0;
    const int result = int(index - offset + 1);
    if (ASetSelStart) {
        // The selection starts at the match itself, wherever the search began.
        QTextCursor cursor(document());
        cursor.setPosition(int(index));
        // The selection runs from the match to the end of the document.
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    return result;
}

bool Memo::FindText(const QString &ALookForThis)
{
    return FindText(ALookForThis, 1, true) > 0;
}

// Returns the 0-based number of the first line that holds every part, or -1; the unnamed flag has
// no effect.
int Memo::findLineFromMultiple(const QStringList &ALookForThese, bool ACaseSensitive, bool) const
{
    if (ALookForThese.isEmpty())
        return -1;
    const Qt::CaseSensitivity sensitivity = ACaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int row = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next(), ++row) {
        const QString line = block.text();
        if (std::all_of(ALookForThese.begin(), ALookForThese.end(),
                        [&](const QString &part) { return line.contains(part, sensitivity); }))
            return row;
    }
    return -1;
}

void Memo::enterEvent(QEnterEvent *event)
{
    QPlainTextEdit::enterEvent(event);
    // m_hoverChanged records the swap, so leaving restores the saved colour and font only after an
    // actual swap.
    if (m_mouseOverColor != m_color) {
        m_savedColor = m_color;
        m_savedFont = m_font;
        m_color = m_mouseOverColor;
        m_font = m_fontMouseOver;
        m_hoverChanged = true;
        applyLook(m_color, m_font);
    }
    emit onMouseEnter(this);
}

void Memo::leaveEvent(QEvent *event)
{
    QPlainTextEdit::leaveEvent(event);
    if (m_hoverChanged && m_mouseOverColor != m_savedColor) {
        m_color = m_savedColor;
        m_font = m_savedFont;
        m_hoverChanged = false;
        applyLook(m_color, m_font);
    }
    emit onMouseLeave(this);
}

QString Memo::clippedLineText(const QPoint &pos) const
{
    const QTextBlock block = cursorForPosition(pos).block();
    // cursorForPosition returns the nearest block even below the last line, so the block's shown
    // geometry must hold the point's y.
    if (!block.isValid() || !blockBoundingGeometry(block).translated(contentOffset()).contains(QPointF(0, pos.y())))
        return {};
    const qreal width = document()->documentMargin() + fontMetrics().horizontalAdvance(block.text());
    // The document margin counts toward the width, so a line just shorter than the viewport can
    // still count as clipped.
    return width > viewport()->width() ? block.text() : QString();
}

bool Memo::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QString line = clippedLineText(help->pos());
        if (!line.isEmpty()) {
            QToolTip::showText(help->globalPos(), toolTipText(line), viewport());
            // Consumed here. Other tooltip events, and lines that fit, go to the base handling.
            return true;
        }
    }
    return QPlainTextEdit::viewportEvent(event);
}

void Memo::keyPressEvent(QKeyEvent *event)
{
    QPlainTextEdit::keyPressEvent(event);
    // The viewport is repainted after every key the base class handles.
    viewport()->update();
}
