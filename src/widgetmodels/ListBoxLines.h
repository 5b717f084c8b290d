#pragma once

// The lines of a multi-column list box and the operations on them that need no drawing.
// A line is a sequence of pieces separated by columnSeparator ("||"); piece k is column k.
// The list-box widget draws one of these; the settings model keeps the backup items in one.

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// Column access on a single line of text.
QString getColValue(const QString &line, int column, const QString &separator = QStringLiteral("||"));
// Returns false (line unchanged) for a column beyond the last piece.
bool setColValue(QString &line, int column, const QString &value, const QString &separator = QStringLiteral("||"),
                 const QString &disableString = QStringLiteral("<!--"));
// Columns of a line: the pieces, not counting the empty piece after a closing separator.
int countColumns(const QString &line, const QString &separator = QStringLiteral("||"));

class ListBoxLines
{
public:
    QString columnSeparator = QStringLiteral("||");
    QString DisableString = QStringLiteral("<!--");

    // Called after every change of the lines, the selection, a progress value or a check state,
    // so that a widget drawing these lines can repaint.
    std::function<void()> onChanged;

    int count() const;
    QString line(int row) const; // empty for a row out of range
    const QStringList &lines() const;
    void setLines(const QStringList &lines);
    void append(const QString &line);
    bool setLine(int row, const QString &line); // false for a row out of range
    void clear();

    // Selection: one row at a time in the program's lists; -1 for none.
    int selectedRow() const;
    void setSelectedRow(int row);

    QString getColValue(int row, int column) const;
    bool setColValue(int row, int column, const QString &value);
    bool setColValue(int row, int column, std::int64_t value);
    bool setColValue(int row, int column, double value);
    // The selection moves with the row; progress values and check states stay with their rows.
    bool moveItemUp(int row);
    bool moveItemDown(int row);
    int deleteSelected();

    int countColumns(int row) const; // 0 for a row out of range
    void getSelected(QStringList &list) const;

    // A row's whole text, or that text read as a number (0 when it is not one).
    QString GetItem(int row) const;
    int getItemAsInt(int row) const;
    std::int64_t getItemAsInt64(int row) const;
    double getItemAsFloat(int row) const;

    // Rows as name=value pairs. Names are matched without regard to case, a leading DisableString is
    // not part of the name; values are matched exactly. -1, empty text or 0 when nothing matches.
    int getNameIndex(const QString &name) const;
    QString GetName(int row) const;
    int getNameAsInt(int row) const;
    std::int64_t getNameAsInt64(int row) const;
    double getNameAsFloat(int row) const;
    int getValueIndex(const QString &value) const;
    int getValueIndex(std::int64_t value) const;
    int getValueIndex(double value) const;
    QString getValue(int row) const;
    QString getValue(const QString &name) const;
    int getValueAsInt(int row) const;
    int getValueAsInt(const QString &name) const;
    std::int64_t getValueAsInt64(int row) const;
    std::int64_t getValueAsInt64(const QString &name) const;
    double getValueAsFloat(int row) const;
    double getValueAsFloat(const QString &name) const;

    // Progress per row, limited to 0 ... 100; -1 for a row without one.
    void setProgress(int row, int percent);
    int getProgress(int row) const;
    void deleteProgress(int row);

    bool Checked(int row) const;
    void Checked(int row, bool state);

    bool IsDisabled(int row) const;

    // Sorts by one column, ordinally; with asDateTime, two values that both read as date-times compare
    // as points in time.
    void SortByColumn(int column, bool ascending, bool asDateTime, const QLocale &locale = QLocale::system());
    // Sorts rows first ... last by their whole text, ordinal and case-sensitive.
    void quickSort(int first, int last);

    bool exportCsvText(QString &text) const;
    bool exportHtmlText(QString &text) const;
    bool exportHtmlText(QString &text, const QStringList &labels, const QString &headerFont,
                        const QString &headerBackground, const QString &tableFont,
                        const QString &tableBackground) const;

    // Case-sensitive search for a row containing text; remembers the hit, -1 when there is none.
    int FindText(const QString &text, int startRow, bool select);
    int FindNext(const QString &text, bool select);
    int findPrev(const QString &text, bool select);

private:
    bool inRange(int row) const { return row >= 0 && row < m_lines.size(); }
    int find(const QString &text, int startRow, int step, bool select);
    void exchangeRows(int a, int b);
    void reorder(const QList<int> &order, int first);
    void changed() const;

    QStringList m_lines;
    QList<int> m_progress; // one per line, -1 for none
    QList<bool> m_checked; // one per line
    int m_selected = -1;
    int m_findPos = -1;
};
