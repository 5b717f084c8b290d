#pragma once

// The lines of a multi-column list box and the operations on them that need no drawing.
// A line is a sequence of pieces separated by ColumnSeparator ("||"); piece k is column k.
// The list-box widget draws one of these; the settings model keeps the backup items in one.

#include <QString>
#include <QStringList>

#include <cstdint>

// Column access on a single line of text.
QString GetColValue(const QString &line, int column, const QString &separator = QStringLiteral("||"));
// Returns false (line unchanged) for a column beyond the last piece.
bool SetColValue(QString &line, int column, const QString &value, const QString &separator = QStringLiteral("||"),
                 const QString &disableString = QStringLiteral("<!--"));

class ListBoxLines
{
public:
    QString ColumnSeparator = QStringLiteral("||");
    QString DisableString = QStringLiteral("<!--");

    int count() const;
    QString line(int row) const;           // empty for a row out of range
    const QStringList &lines() const;
    void setLines(const QStringList &lines);
    void append(const QString &line);
    void clear();

    // Selection: one row at a time in the program's lists; -1 for none.
    int selectedRow() const;
    void setSelectedRow(int row);

    QString GetColValue(int row, int column) const;
    bool SetColValue(int row, int column, const QString &value);
    bool SetColValue(int row, int column, std::int64_t value);
    bool SetColValue(int row, int column, double value);
    bool MoveItemUp(int row);
    bool MoveItemDown(int row);
    int DeleteSelected();

    // ... the further operations of the list box that need no drawing are declared below.
};
