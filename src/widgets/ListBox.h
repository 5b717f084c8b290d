#pragma once

// A list box whose lines are plain texts drawn as columns: each line is cut at columnSeparator and the
// pieces are drawn side by side at widths that usually come from a header above the list
// (connectHeader). Rows get alternate colours, the selected row its own colour and font, rows that
// start with DisableString the disabled font; a row may show a progress bar.
//
// The lines and every operation on them live in a ListBoxLines: the list box's own, or one it is
// attached to (the settings model's backup items), which it then draws and forwards to.

#include "widgetmodels/ListBoxLines.h"
#include "widgets/Drawing.h"

#include <QListView>
#include <QPixmap>
#include <QPointer>

class QHeaderView;
class ListBoxLinesModel;

class ListBox : public QListView
{
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version CONSTANT)

public:
    static constexpr int DefaultColumnWidth = 92;

    explicit ListBox(QWidget *parent = nullptr);
    ~ListBox() override;

    virtual QString Version() const;

    ListBoxLines &Items() { return *m_lines; }
    const ListBoxLines &Items() const { return *m_lines; }
    // Draws the given lines from now on (nullptr: the list box's own). The list box takes the lines'
    // onChanged callback and calls the one it found there as well; it hands it back when detached.
    void setItems(ListBoxLines *lines);

    // Columns drawn after each row's own, from its lines (the item lists' "Last success"), each ended
    // with the column separator; none when empty.
    using ExtraColumns = std::function<QString(const ListBoxLines &lines, int row)>;
    void setExtraColumns(ExtraColumns extra);
    // The row as drawn: its line and the extra columns.
    QString shownLine(int row) const;

    // Rows that fit in the control.
    int visibleLinesCount() const;
    int topIndex() const;
    void setTopIndex(int row);
    int rowHeight() const { return m_rowHeight; }

    ColorValue Color() const { return m_color; }
    void setColor(ColorValue value);
    ComponentFont Font() const { return m_font; }
    void setFont(const ComponentFont &value);
    ColorValue lineColorSelected() const { return m_lineColorSelected; }
    void setLineColorSelected(ColorValue value) { setAndRedraw(m_lineColorSelected, value); }
    bool lineColoring() const { return m_lineColoring; }
    void setLineColoring(bool value) { setAndRedraw(m_lineColoring, value); }
    ColorValue lineColorOdd() const { return m_lineColorOdd; }
    void setLineColorOdd(ColorValue value) { setAndRedraw(m_lineColorOdd, value); }
    ColorValue lineColorEven() const { return m_lineColorEven; }
    void setLineColorEven(ColorValue value) { setAndRedraw(m_lineColorEven, value); }
    bool mouseIsOver() const { return m_mouseIsOver; }
    ColorValue mouseOverColor() const { return m_mouseOverColor; }
    void setMouseOverColor(ColorValue value) { setAndRedraw(m_mouseOverColor, value); }
    ComponentFont fontMouseOver() const { return m_fontMouseOver; }
    void setFontMouseOver(const ComponentFont &value) { setExtraFont(m_fontMouseOver, value); }
    ComponentFont FontSelected() const { return m_fontSelected; }
    void setFontSelected(const ComponentFont &value) { setExtraFont(m_fontSelected, value); }
    ComponentFont fontDisabled() const { return m_fontDisabled; }
    void setFontDisabled(const ComponentFont &value) { setExtraFont(m_fontDisabled, value); }
    bool fontSynchronize() const { return m_fontSynchronize; }
    void setFontSynchronize(bool value) { m_fontSynchronize = value; }
    QString DisableString() const { return m_lines->DisableString; }
    void setDisableString(const QString &value) { setAndRedraw(m_lines->DisableString, value); }
    QPixmap Picture() const { return m_picture; }
    void setPicture(const QPixmap &value);
    bool progressExists() const { return m_showProgress; }
    void setProgressExists(bool value) { setAndRedraw(m_showProgress, value); }
    ColorValue progressColor() const { return m_progressColor; }
    void setProgressColor(ColorValue value) { setAndRedraw(m_progressColor, value); }
    QString columnSeparator() const { return m_lines->columnSeparator; }
    void setColumnSeparator(const QString &value) { setAndRedraw(m_lines->columnSeparator, value); }
    ColorValue columnSepColor() const { return m_columnSepColor; }
    void setColumnSepColor(ColorValue value) { setAndRedraw(m_columnSepColor, value); }
    int columnDefaultWidth() const { return m_defaultColumnWidth; }
    void setColumnDefaultWidth(int value) { setAndRedraw(m_defaultColumnWidth, value); }
    bool checklist() const { return m_checklist; }
    void setChecklist(bool value) { m_checklist = value; }
    bool checkOnClick() const { return m_checkOnClick; }
    void setCheckOnClick(bool value) { m_checkOnClick = value; }
    bool mouseMoveIndex() const { return m_moveIndexOnWheel; }
    void setMouseMoveIndex(bool value) { m_moveIndexOnWheel = value; }
    bool showLinesAsHint() const { return m_showLinesAsHint; }
    void setShowLinesAsHint(bool value) { m_showLinesAsHint = value; }
    QString hideEndAfterString() const { return m_hideEndAfter; }
    void setHideEndAfterString(const QString &value) { setAndRedraw(m_hideEndAfter, value); }
    QString hideBeginToString() const { return m_hideBeginTo; }
    void setHideBeginToString(const QString &value) { setAndRedraw(m_hideBeginTo, value); }

    // Columns with a set width. Reading: the most columns of any row, or the set count without rows.
    // Writing n: n <= 0 drops every width, fewer cut the list, more get the default width.
    int Columns() const;
    void setColumns(int n);
    // As many columns as the header has sections, each as wide as its section.
    void formatColumns(const QHeaderView *header);
    // False for a column outside the set ones.
    bool setColWidth(int column, int width);
    int getColWidth(int column) const; // -1 outside the set columns
    // Follows the header from now on: its resize formats all columns, a section's resize sets one.
    void connectHeader(QHeaderView *header);
    // Each set column as wide as its widest text plus extra.
    void refreshWidths(int extra);

    // Draws one row into rect; what the view's delegate calls for every visible row.
    void paintRow(QPainter &painter, int row, const QRect &rect) const;
    // The row's width for the horizontal scroll range: its whole text and a "w", in the control's font.
    int rowExtent(int row) const;
    // The whole text of the cell at pos (in the viewport) when its column cuts it off; empty otherwise. The
    // list shows it as the cell's tooltip.
    QString clippedCellText(const QPoint &pos) const;

    // The lines' operations, forwarded.
    QString getColValue(int row, int column) const { return m_lines->getColValue(row, column); }
    bool setColValue(int row, int column, const QString &value) { return m_lines->setColValue(row, column, value); }
    bool setColValue(int row, int column, std::int64_t value) { return m_lines->setColValue(row, column, value); }
    bool setColValue(int row, int column, double value) { return m_lines->setColValue(row, column, value); }
    bool moveItemUp(int row) { return m_lines->moveItemUp(row); }
    bool moveItemDown(int row) { return m_lines->moveItemDown(row); }
    int deleteSelected() { return m_lines->deleteSelected(); }
    int countColumns(int row) const { return m_lines->countColumns(row); }
    void getSelected(QStringList &list) const { m_lines->getSelected(list); }
    QString GetItem(int row) const { return m_lines->GetItem(row); }
    int getItemAsInt(int row) const { return m_lines->getItemAsInt(row); }
    std::int64_t getItemAsInt64(int row) const { return m_lines->getItemAsInt64(row); }
    double getItemAsFloat(int row) const { return m_lines->getItemAsFloat(row); }
    int getNameIndex(const QString &name) const { return m_lines->getNameIndex(name); }
    QString GetName(int row) const { return m_lines->GetName(row); }
    int getNameAsInt(int row) const { return m_lines->getNameAsInt(row); }
    std::int64_t getNameAsInt64(int row) const { return m_lines->getNameAsInt64(row); }
    double getNameAsFloat(int row) const { return m_lines->getNameAsFloat(row); }
    int getValueIndex(const QString &value) const { return m_lines->getValueIndex(value); }
    int getValueIndex(std::int64_t value) const { return m_lines->getValueIndex(value); }
    int getValueIndex(double value) const { return m_lines->getValueIndex(value); }
    QString getValue(int row) const { return m_lines->getValue(row); }
    QString getValue(const QString &name) const { return m_lines->getValue(name); }
    int getValueAsInt(int row) const { return m_lines->getValueAsInt(row); }
    int getValueAsInt(const QString &name) const { return m_lines->getValueAsInt(name); }
    std::int64_t getValueAsInt64(int row) const { return m_lines->getValueAsInt64(row); }
    std::int64_t getValueAsInt64(const QString &name) const { return m_lines->getValueAsInt64(name); }
    double getValueAsFloat(int row) const { return m_lines->getValueAsFloat(row); }
    double getValueAsFloat(const QString &name) const { return m_lines->getValueAsFloat(name); }
    void setProgress(int row, int percent) { m_lines->setProgress(row, percent); }
    int getProgress(int row) const { return m_lines->getProgress(row); }
    void deleteProgress(int row) { m_lines->deleteProgress(row); }
    bool Checked(int row) const { return m_lines->Checked(row); }
    void Checked(int row, bool state) { m_lines->Checked(row, state); }
    bool IsDisabled(int row) const { return m_lines->IsDisabled(row); }
    void SortByColumn(int column, bool ascending, bool asDateTime, const QLocale &locale = QLocale::system())
    {
        m_lines->SortByColumn(column, ascending, asDateTime, locale);
    }
    void quickSort(int first, int last) { m_lines->quickSort(first, last); }
    bool exportCsvText(QString &text) const { return m_lines->exportCsvText(text); }
    bool exportHtmlText(QString &text) const { return m_lines->exportHtmlText(text); }
    bool exportHtmlText(QString &text, const QStringList &labels, const QString &headerFont,
                        const QString &headerBackground, const QString &tableFont, const QString &tableBackground) const
    {
        return m_lines->exportHtmlText(text, labels, headerFont, headerBackground, tableFont, tableBackground);
    }
    int FindText(const QString &text, int startRow, bool select) { return m_lines->FindText(text, startRow, select); }
    int FindNext(const QString &text, bool select) { return m_lines->FindNext(text, select); }
    int findPrev(const QString &text, bool select) { return m_lines->findPrev(text, select); }

signals:
    void onMouseEnter(QObject *sender);
    void onMouseLeave(QObject *sender);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    template <class T> void setAndRedraw(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        viewport()->update();
    }
    void setExtraFont(ComponentFont &font, const ComponentFont &value);
    void linesChanged();
    void selectionFromView();
    void selectionFromLines();
    struct Cell
    {
        QString text;
        int left;      // where the column starts
        int textX;     // where its text starts
        int clipWidth; // how much of it shows from left; -1: not cut off
    };
    // The row's text as drawn: without the disable mark and the hidden parts.
    QString shownText(int row, bool &disabled) const;
    // The row's columns from left to right, starting at left.
    QList<Cell> cellsOf(QString text, int left) const;
    ComponentFont rowFont(int row, bool disabled) const;
    void drawColumnLine(Canvas &canvas, int x, const QRect &rect) const;

    ListBoxLines m_ownLines;
    ListBoxLines *m_lines = &m_ownLines;
    std::function<void()> m_previousOnChanged;
    ExtraColumns m_extraColumns;
    ListBoxLinesModel *m_model = nullptr;
    QPointer<QHeaderView> m_header;
    bool m_syncing = false;

    ColorValue m_color = clWhite;
    ComponentFont m_font;
    int m_rowHeight = 1;
    int m_ascent = 0;
    ColorValue m_lineColorSelected = clYellow;
    bool m_lineColoring = true;
    ColorValue m_lineColorOdd = rgbColor(204, 204, 204);
    ColorValue m_lineColorEven = clWhite;
    bool m_mouseIsOver = false;
    ColorValue m_mouseOverColor = clWhite;
    ComponentFont m_fontMouseOver;
    ComponentFont m_fontSelected;
    ComponentFont m_fontDisabled;
    bool m_fontSynchronize = true;
    QPixmap m_picture;
    bool m_showProgress = false;
    ColorValue m_progressColor = clLime;
    ColorValue m_columnSepColor = clTeal;
    int m_defaultColumnWidth = DefaultColumnWidth;
    QList<int> m_columnWidths;
    bool m_checklist = false;
    bool m_checkOnClick = false;
    bool m_moveIndexOnWheel = false;
    bool m_showLinesAsHint = false;
    QString m_hideEndAfter;
    QString m_hideBeginTo;
};
