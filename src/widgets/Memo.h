#pragma once

// A multi-line text editor with a hover colour, a line limit, caret operations and text search.
// Lines are 0-based, columns and text positions 1-based (0: not found).

#include "widgets/Drawing.h"

#include <QPlainTextEdit>
#include <QStringList>

class Memo : public QPlainTextEdit
{
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version CONSTANT)
    Q_PROPERTY(int MaxLines READ maxLines WRITE setMaxLines)

public:
    explicit Memo(QWidget *parent = nullptr);

    virtual QString Version() const;

    ColorValue Color() const { return m_color; }
    void setColor(ColorValue value);
    ColorValue mouseOverColor() const { return m_mouseOverColor; }
    void setMouseOverColor(ColorValue value) { m_mouseOverColor = value; }
    ComponentFont Font() const { return m_font; }
    void setFont(const ComponentFont &value);
    ComponentFont fontMouseOver() const { return m_fontMouseOver; }
    void setFontMouseOver(const ComponentFont &value);

    // 0 keeps every line; 1, 2 and negative values are refused.
    int maxLines() const { return m_maxLines; }
    void setMaxLines(int value);

    int lineCount() const;
    QString lineText(int index) const;
    // The whole text of the line at pos (in the viewport) when it is wider than the text area; empty
    // otherwise. The memo shows it as the line's tooltip, in place of its own.
    QString clippedLineText(const QPoint &pos) const;

    void SetPos(int Col, int Line);
    int Line() const;
    void setLine(int value);
    int Col() const;
    void setCol(int value);
    int topIndex() const;
    // The line shown at the bottom of the text area.
    int visibleLines() const;
    void Insert(int Index, const QString &LineText);
    void ScrollToBottom();
    void ScrollToTop();
    // Lets the memo take the Tab key; tab stops every i quarter-character widths.
    void setTabWidth(int i);
    int tabWidth() const { return m_tabWidth; }

    // Case-sensitive search. With 0 < AStartFrom < the text's length it searches from that 1-based
    // position on and counts the result from there; otherwise it searches the whole text. 0: not found.
    // When found and ASetSelStart, the selection runs from the match to the end of the text.
    int FindText(const QString &ALookForThis, int AStartFrom, bool ASetSelStart);
    bool FindText(const QString &ALookForThis);
    // The first line containing every one of the texts; -1 when none does or no text is given.
    // Every text matches as a part of the line, whatever APartialMatch says.
    int findLineFromMultiple(const QStringList &ALookForThese, bool ACaseSensitive, bool APartialMatch) const;

signals:
    void onChange(QObject *sender);
    void onMouseEnter(QObject *sender);
    void onMouseLeave(QObject *sender);
    void onHScroll(QObject *sender);
    void onVScroll(QObject *sender);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void textChangedHandler();
    void applyLineLimit();
    void applyLook(ColorValue color, const ComponentFont &font);

    ColorValue m_color = clWindow;
    ColorValue m_mouseOverColor = clWindow;
    ComponentFont m_font;
    ComponentFont m_fontMouseOver;
    int m_maxLines = 0;
    int m_tabWidth = 0;
    ColorValue m_savedColor = clWindow;
    ComponentFont m_savedFont;
    bool m_hoverChanged = false;
    bool m_trimming = false;
};
