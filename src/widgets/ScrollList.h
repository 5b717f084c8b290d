#pragma once

// A self-painted, focusable list of text lines with its own slim scroll bar: the main window's log.
// It keeps at most maxLineCount lines, dropping the oldest, and follows the newest line unless the
// user moves the current line with the mouse, the wheel or the keys. Everything is drawn into the
// widget's off-screen backing store and reaches the screen in one operation, so adding lines quickly
// does not flicker.

#include "widgetmodels/ScrollListModel.h"
#include "widgets/ScrollListRows.h"
#include "widgets/Drawing.h"

#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

class ScrollList : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version CONSTANT)

public:
    explicit ScrollList(QWidget *parent = nullptr);

    virtual QString Version() const;

    int maxLineCount() const { return m_model.maxLineCount; }
    void setMaxLineCount(int value) { m_model.maxLineCount = value; }
    FillDirection fillDirection() const { return m_model.fillDirection; }
    void setFillDirection(FillDirection value) { m_model.fillDirection = value; }
    bool WrapText() const { return m_model.WrapText; }
    void setWrapText(bool value) { m_model.WrapText = value; }
    bool borderVisible() const { return m_borderVisible; }
    void setBorderVisible(bool value) { m_borderVisible = value; }
    ColorValue SelectedColor() const { return m_selectedColor; }
    void setSelectedColor(ColorValue value) { m_selectedColor = value; }
    ColorValue SelectedBackground() const { return m_selectedBackground; }
    void setSelectedBackground(ColorValue value) { m_selectedBackground = value; }
    ColorValue Color() const { return m_color; }
    void setColor(ColorValue value);
    ComponentFont Font() const { return m_font; }
    void setFont(const ComponentFont &value);
    // Gives a line its own text colour (a log's failures, say); the font's colour where it gives none.
    using LineColorRule = std::function<std::optional<ColorValue>(const QString &line)>;
    void setLineColorRule(LineColorRule rule);
    // The colour the line's text is drawn in.
    ColorValue lineColor(const QString &line) const;

    QStringList &Lines() { return m_model.Lines; }
    const QStringList &Lines() const { return m_model.Lines; }
    int Count() const { return m_model.Count(); }

    int itemIndex() const { return m_model.itemIndex(); }
    // Clamped to the lines; fires onSelectionChange and repaints when the index changes.
    void setItemIndex(int value);

    // Set by each paint.
    int visibleLines() const { return m_model.visibleLines(); }
    int visibleFirst() const { return m_model.visibleFirst(); }
    int visibleLast() const { return m_model.visibleLast(); }

    int SelectionStart() const { return m_model.SelectionStart(); }
    int SelectionEnd() const { return m_model.SelectionEnd(); }
    // Take -1 to Count - 1 and repaint; other values change nothing.
    void setSelectionStart(int value);
    void setSelectionEnd(int value);

    // Appends the text as one or more lines, makes the last line current and repaints at once.
    void Add(const QString &aString);
    void Clear();
    void ClearSelection();
    void scrollUp(int aRowAmount);
    void scrollDown(int aRowAmount);
    void setItemIndexFromPos(const QPoint &p);
    // The whole text of the line at p when the list is too narrow for it; empty otherwise. The list shows
    // it as the line's tooltip.
    QString clippedLineText(const QPoint &p) const;
    // One line per entry, UTF-8; false on any error.
    bool saveToFile(const QString &aFilename) const;
    // Replaces the lines with the file's; on failure the lines stay as they were. No repaint.
    bool LoadFromFile(const QString &aFilename);

signals:
    // When connected, draws each row itself in the box (X1, Y1)-(X2, Y2).
    void onDrawLine(QObject *sender, QPainter *aCanvas, int X1, int Y1, int X2, int Y2, const QString &aString);
    void onDebug(QObject *sender, const QString &aMessage);
    void onSelectionChange(QObject *sender);
    void onScrollAboveTop(QObject *sender);
    void onScrollBelowBottom(QObject *sender);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void paintList(QPainter &painter);
    void drawScrollBar(Canvas &canvas, int width, int height) const;
    int measureText(const QString &text) const;
    void rangeSelectionStep(Qt::KeyboardModifiers modifiers);

    ScrollListModel m_model;
    ScrollListRows m_rows;
    ColorValue m_color = clWindow;
    ComponentFont m_font;
    LineColorRule m_lineColorRule;
    int m_rowHeight = 1;
    ColorValue m_selectedColor;
    ColorValue m_selectedBackground = clHighlight;
    bool m_borderVisible = true;
    int m_mouseDownY = -1; // thumb drag anchor, -1: no drag
    int m_wheelDelta = 0;  // wheel angle not yet turned into rows
};
