/*
 * Checks ListBoxLines, a list of text rows split into columns by a separator, "||" unless set
 * otherwise; a leading "<!--" marks a row as disabled. Each row's selection, progress and check
 * state travel with it through moves, deletes and sorts, and each successful edit calls onChanged.
 * The tests also cover the free column helpers, name=value lookups, CSV and HTML export, and a
 * text search that remembers its last hit.
 */
#include "widgetmodels/ListBoxLines.h"
#include "platform/Conventions.h"

#include <gtest/gtest.h>

namespace {

// Builds a list from the rows through setLines, leaving every other setting at its default.
ListBoxLines linesOf(const QStringList &lines)
{
    ListBoxLines list;
    list.setLines(lines);
    return list;
}

} // namespace

// Columns are the pieces between "||". A negative or too large column gives empty text, and so
// does the piece after a closing separator. A line with no separator is its own column 0, the
// disabled marker stays in column 0, and a single | is not a separator.
TEST(ListBoxLines, GetColValueWalksThePieces)
{
    const struct
    {
        const char *line;
        int column;
        const char *value;
    } cases[] = {
        {"A||B||C||D||E||", 0, "A"}, {"A||B||C||D||E||", 4, "E"}, {"A||B||C||D||E||", 5, ""},
        {"A||B||C||D||E||", 6, ""},  {"A||B||C||D||E||", -1, ""}, {"whole line", 0, "whole line"},
        {"whole line", 1, ""},       {"<!--A||B||", 0, "<!--A"},  {"A||||C", 1, ""},
        {"A||||C", 2, "C"},          {"A|B||C", 0, "A|B"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(getColValue(QString::fromUtf8(c.line), c.column), QString::fromUtf8(c.value))
            << c.line << " column " << c.column;

    // An explicit separator replaces "||", and an empty one makes the whole line column 0.
    EXPECT_EQ(getColValue(QStringLiteral("a;b;c"), 2, QStringLiteral(";")), QStringLiteral("c"));
    EXPECT_EQ(getColValue(QStringLiteral("a;b"), 0, QString()), QStringLiteral("a;b"));
}

// Only a change to the last column of a line without a closing separator adds one, so A||B||C
// becomes A||B||X||, while a middle column leaves the end alone. Setting one past the last column,
// or a negative column, fails and leaves the line unchanged; an empty line takes column 0.
TEST(ListBoxLines, SetColValueReplacesOneColumnAndKeepsTheClosingSeparator)
{
    const struct
    {
        const char *line;
        int column;
        const char *value;
        bool ok;
        const char *after;
    } cases[] = {
        {"A||B||C||D||E||", 4, "X", true, "A||B||C||D||X||"},
        {"A||B||C||D||E||", 0, "X", true, "X||B||C||D||E||"},
        {"A||B||C", 2, "X", true, "A||B||X||"},
        {"A||B||C", 1, "X", true, "A||X||C"},
        {"A||B||C", 3, "X", false, "A||B||C"},
        {"A||B||C", -1, "X", false, "A||B||C"},
        {"", 0, "X", true, "X||"},
        // A disabled row stays disabled, and the marker is not doubled when the value already has it.
        {"<!--A||B||", 0, "X", true, "<!--X||B||"},
        {"<!--A||B||", 0, "<!--X", true, "<!--X||B||"},
        {"<!--A||B||", 1, "X", true, "<!--A||X||"},
    };
    for (const auto &c : cases) {
        QString line = QString::fromUtf8(c.line);
        EXPECT_EQ(setColValue(line, c.column, QString::fromUtf8(c.value)), c.ok) << c.line << " column " << c.column;
        EXPECT_EQ(line, QString::fromUtf8(c.after)) << c.line << " column " << c.column;
    }
}

TEST(ListBoxLines, RowOperationsUseTheListSeparatorAndConvertNumbers)
{
    // With columnSeparator set, ";" splits the rows. Numbers are written as text, a double with
    // the comma, and a change to a disabled row keeps its marker.
    ListBoxLines list = linesOf({QStringLiteral("a;b;c;"), QStringLiteral("<!--x;y;")});
    list.columnSeparator = QStringLiteral(";");
    // Counts each successful change; refused calls on rows that do not exist add nothing.
    int notified = 0;
    list.onChanged = [&] { ++notified; };

    EXPECT_EQ(list.getColValue(0, 1), QStringLiteral("b"));
    EXPECT_TRUE(list.setColValue(0, 1, std::int64_t(-42)));
    EXPECT_TRUE(list.setColValue(0, 2, 1.5));
    EXPECT_EQ(list.line(0), QStringLiteral("a;-42;1,5;"));
    EXPECT_TRUE(list.setColValue(1, 0, QStringLiteral("z")));
    EXPECT_EQ(list.line(1), QStringLiteral("<!--z;y;"));
    EXPECT_TRUE(list.IsDisabled(1));
    EXPECT_FALSE(list.IsDisabled(0));
    EXPECT_EQ(notified, 3);

    EXPECT_TRUE(list.setLine(0, QStringLiteral("p;q;")));
    EXPECT_EQ(list.getColValue(0, 1), QStringLiteral("q"));
    EXPECT_EQ(notified, 4);
    // Row 2 does not exist, so the setters return false and the getter gives empty text.
    EXPECT_FALSE(list.setLine(2, QStringLiteral("x")));
    EXPECT_FALSE(list.setColValue(2, 0, QStringLiteral("x")));
    EXPECT_FALSE(list.setColValue(-1, 0, QStringLiteral("x")));
    EXPECT_EQ(list.getColValue(2, 0), QString());
    EXPECT_EQ(notified, 4);
}

TEST(ListBoxLines, CountColumnsIgnoresTheEmptyPieceAfterAClosingSeparator)
{
    const struct
    {
        const char *line;
        int columns;
    } cases[] = {
        {"C:/Data||E:/Backup||Manual||0:0:0||1.1.2026||", 5}, {"A||B||C", 3}, {"A", 1}, {"A||", 1}, {"||", 1}, {"", 1},
    };
    // An empty piece after a closing separator is not a column, so "A||" and "||" count 1, the
    // same as "".
    for (const auto &c : cases)
        EXPECT_EQ(countColumns(QString::fromUtf8(c.line)), c.columns) << c.line;
    // The member form counts one row, and row 1 does not exist here, so it gives 0.
    EXPECT_EQ(linesOf({QStringLiteral("A||B||")}).countColumns(1), 0);
}

// A move swaps a row with its neighbour and carries the row's selection, progress and check state
// along; -1 means no progress.
TEST(ListBoxLines, MovesCarrySelectionProgressAndCheckState)
{
    ListBoxLines list = linesOf({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    list.setSelectedRow(1);
    list.setProgress(1, 40);
    list.Checked(1, true);

    EXPECT_TRUE(list.moveItemUp(1));
    EXPECT_EQ(list.lines(), QStringList({"two", "one", "three"}));
    EXPECT_EQ(list.selectedRow(), 0);
    EXPECT_EQ(list.getProgress(0), 40);
    EXPECT_EQ(list.getProgress(1), -1);
    EXPECT_TRUE(list.Checked(0));
    EXPECT_FALSE(list.Checked(1));

    // Ends of the list and rows out of range change nothing.
    for (int row : {0, -1, 3, 7})
        EXPECT_FALSE(list.moveItemUp(row)) << row;
    for (int row : {2, -1, 3})
        EXPECT_FALSE(list.moveItemDown(row)) << row;
    EXPECT_EQ(list.lines(), QStringList({"two", "one", "three"}));

    // Row "two" goes from row 0 to row 2 over two moves, taking the selection and its progress of
    // 40 with it.
    EXPECT_TRUE(list.moveItemDown(0));
    EXPECT_TRUE(list.moveItemDown(1));
    EXPECT_EQ(list.lines(), QStringList({"one", "three", "two"}));
    EXPECT_EQ(list.selectedRow(), 2);
    EXPECT_EQ(list.getProgress(2), 40);

    // Moving a row past the selected one leaves the selection on its own row.
    EXPECT_TRUE(list.moveItemUp(1));
    EXPECT_EQ(list.selectedRow(), 2);
    EXPECT_EQ(list.line(2), QStringLiteral("two"));
}

TEST(ListBoxLines, DeleteSelectedRemovesTheSelectedRowOnly)
{
    ListBoxLines list = linesOf({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    list.Checked(2, true);
    // With nothing selected, 0 rows are removed.
    EXPECT_EQ(list.deleteSelected(), 0);
    EXPECT_EQ(list.count(), 3);

    list.setSelectedRow(1);
    QStringList selected{QStringLiteral("stale")};
    // getSelected replaces the list's contents rather than adding to them.
    list.getSelected(selected);
    EXPECT_EQ(selected, QStringList{"two"});

    // Returns the number of rows removed and clears the selection.
    EXPECT_EQ(list.deleteSelected(), 1);
    EXPECT_EQ(list.lines(), QStringList({"one", "three"}));
    EXPECT_EQ(list.selectedRow(), -1);
    EXPECT_TRUE(list.Checked(1)); // the check state left with "three"
    list.getSelected(selected);
    EXPECT_TRUE(selected.isEmpty());
}

TEST(ListBoxLines, ItemsAndNameValuePairs)
{
    // Row 2 is disabled, row 3 has no equals sign, row 4 has a number as name and a value with
    // another equals sign, and row 5 has a value too big for an int.
    const ListBoxLines list =
        linesOf({QStringLiteral("12"), QStringLiteral("Size=1,5"), QStringLiteral("<!--Count=7"),
                 QStringLiteral("plain"), QStringLiteral("99=x=y"), QStringLiteral("Big=9000000000")});

    EXPECT_EQ(list.GetItem(0), QStringLiteral("12"));
    EXPECT_EQ(list.getItemAsInt(0), 12);
    // Text that is not a number reads as 0, and a row that does not exist gives empty text.
    EXPECT_EQ(list.getItemAsInt(3), 0);
    EXPECT_EQ(list.getItemAsInt64(0), 12);
    EXPECT_EQ(list.getItemAsFloat(0), 12.0);
    EXPECT_EQ(list.GetItem(9), QString());

    EXPECT_EQ(list.GetName(1), QStringLiteral("Size"));
    // The disabled marker is not part of the name.
    EXPECT_EQ(list.GetName(2), QStringLiteral("Count"));
    EXPECT_EQ(list.GetName(3), QString());
    EXPECT_EQ(list.getNameAsInt(4), 99);
    EXPECT_EQ(list.getNameAsInt64(4), 99);
    EXPECT_EQ(list.getNameAsFloat(4), 99.0);
    // Name lookups ignore case and skip rows without an equals sign.
    EXPECT_EQ(list.getNameIndex(QStringLiteral("size")), 1);
    EXPECT_EQ(list.getNameIndex(QStringLiteral("count")), 2);
    EXPECT_EQ(list.getNameIndex(QStringLiteral("plain")), -1);

    // The value is everything after the first equals sign, and a lookup by name ignores case.
    EXPECT_EQ(list.getValue(4), QStringLiteral("x=y"));
    EXPECT_EQ(list.getValue(QStringLiteral("SIZE")), QStringLiteral("1,5"));
    EXPECT_EQ(list.getValue(QStringLiteral("missing")), QString());
    EXPECT_EQ(list.getValueAsFloat(QStringLiteral("Size")), 1.5);
    EXPECT_EQ(list.getValueAsFloat(1), 1.5);
    EXPECT_EQ(list.getValueAsInt(QStringLiteral("Count")), 7);
    EXPECT_EQ(list.getValueAsInt(2), 7);
    EXPECT_EQ(list.getValueAsInt(QStringLiteral("Big")), 0); // does not fit an int
    EXPECT_EQ(list.getValueAsInt64(QStringLiteral("Big")), 9000000000);
    EXPECT_EQ(list.getValueAsInt64(5), 9000000000);
    EXPECT_EQ(list.getValueAsInt64(QStringLiteral("missing")), 0);

    // A value looked up as text is compared whole and with case. A value looked up as a number is
    // compared numerically, so 1.5 finds "1,5" and 7 finds the disabled row.
    EXPECT_EQ(list.getValueIndex(QStringLiteral("x=y")), 4);
    EXPECT_EQ(list.getValueIndex(QStringLiteral("X=Y")), -1);
    EXPECT_EQ(list.getValueIndex(std::int64_t(7)), 2);
    EXPECT_EQ(list.getValueIndex(1.5), 1);
    EXPECT_EQ(list.getValueIndex(2.5), -1);
}

TEST(ListBoxLines, ProgressIsLimitedAndChecksDefaultToUnchecked)
{
    ListBoxLines list = linesOf({QStringLiteral("a"), QStringLiteral("b")});
    // Progress is clamped to 0..100; rows that do not exist are ignored and read back as -1,
    // meaning no progress.
    list.setProgress(0, 150);
    list.setProgress(1, -20);
    list.setProgress(5, 50);
    EXPECT_EQ(list.getProgress(0), 100);
    EXPECT_EQ(list.getProgress(1), 0);
    EXPECT_EQ(list.getProgress(5), -1);
    list.deleteProgress(0);
    EXPECT_EQ(list.getProgress(0), -1);

    // A new row starts unchecked and without progress, and checking a row that does not exist does
    // nothing.
    list.append(QStringLiteral("c"));
    EXPECT_FALSE(list.Checked(2));
    EXPECT_EQ(list.getProgress(2), -1);
    list.Checked(2, true);
    EXPECT_TRUE(list.Checked(2));
    list.Checked(9, true);
    EXPECT_FALSE(list.Checked(9));
}

TEST(ListBoxLines, SortByColumnComparesDateTimesAsMoments)
{
    // A fixed locale makes the written date texts, and the sort that reads them, independent of
    // the machine's settings.
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const QString early = dateTimeToText(toDays(QDateTime(QDate(1900, 3, 1), QTime(8, 0))), locale);
    const QString late = dateTimeToText(toDays(QDateTime(QDate(2026, 1, 5), QTime(9, 30))), locale);
    const QString middle = dateTimeToText(toDays(QDateTime(QDate(1999, 12, 31), QTime(23, 0))), locale);
    ListBoxLines list = linesOf({"c||" + late + "||", "a||" + early + "||", "b||" + middle + "||", "d||never||"});
    list.setSelectedRow(0);

    // Column 1 is ordered by the moments the texts stand for, not by their characters; "never" is
    // not a date, and only rows a to c are checked.
    list.SortByColumn(1, true, true, locale);
    EXPECT_EQ(list.getColValue(0, 0), QStringLiteral("a"));
    EXPECT_EQ(list.getColValue(1, 0), QStringLiteral("b"));
    EXPECT_EQ(list.getColValue(2, 0), QStringLiteral("c"));
    EXPECT_EQ(list.selectedRow(), 2); // the selection stays with its row

    // With both flags false, column 0 comes out in descending order.
    list.SortByColumn(0, false, false, locale);
    QStringList names;
    for (int row = 0; row < list.count(); ++row)
        names << list.getColValue(row, 0);
    EXPECT_EQ(names, QStringList({"d", "c", "b", "a"}));
}

TEST(ListBoxLines, QuickSortSortsARangeOrdinally)
{
    ListBoxLines list = linesOf({"z", "b", "B", "a", "A", "0"});
    // Only rows 1 to 4 are sorted, by character code, so capitals come before small letters; rows
    // 0 and 5 stay in place.
    list.quickSort(1, 4);
    EXPECT_EQ(list.lines(), QStringList({"z", "A", "B", "a", "b", "0"}));
    // Bounds outside the list are held to its ends, so this sorts every row.
    list.quickSort(-5, 50);
    EXPECT_EQ(list.lines(), QStringList({"0", "A", "B", "a", "b", "z"}));
}

TEST(ListBoxLines, ExportsCsvAndHtml)
{
    const ListBoxLines list = linesOf({QStringLiteral("A||B||"), QStringLiteral("C||<x>&||extra||")});

    QString csv;
    EXPECT_TRUE(list.exportCsvText(csv));
    // CSV ends each column with ; and each row with CRLF, and leaves <x>& as it is. The second row
    // keeps only as many columns as the first row has.
    EXPECT_EQ(csv, QStringLiteral("A;B;\r\nC;<x>&;\r\n"));

    QString html;
    EXPECT_TRUE(list.exportHtmlText(html));
    // HTML escapes <, > and &, and puts column anchors only in the first row.
    EXPECT_EQ(html, QStringLiteral("<table width=100% border=0>\r\n"
                                   "<tr><a name=\"row0\"></a>"
                                   "<td bgcolor=#ffffff><a name=\"col0\"></a><font size=2 color=#000000>A</td>"
                                   "<td bgcolor=#ffffff><a name=\"col1\"></a><font size=2 color=#000000>B</td>"
                                   "</tr>\r\n"
                                   "<tr><a name=\"row1\"></a>"
                                   "<td bgcolor=#ffffff><font size=2 color=#000000>C</td>"
                                   "<td bgcolor=#ffffff><font size=2 color=#000000>&lt;x&gt;&amp;</td>"
                                   "</tr>\r\n"
                                   "</table>\r\n"));

    // Headers add a row in the header colour, with the header font text before each title; the
    // data cells then use the given font text and colour.
    EXPECT_TRUE(list.exportHtmlText(html, {"Source", "Target"}, "<font>", "#111111", "<i>", "#eeeeee"));
    EXPECT_TRUE(
        html.startsWith(QStringLiteral("<table width=100% border=0>\r\n"
                                       "<tr><td bgcolor=#111111><font>Source</td>"
                                       "<td bgcolor=#111111><font>Target</td></tr>\r\n"
                                       "<tr><a name=\"row0\"></a><td bgcolor=#eeeeee><a name=\"col0\"></a><i>A</td>")))
        << html.toStdString();
}

TEST(ListBoxLines, FindTextNextAndPrevRememberTheHit)
{
    ListBoxLines list = linesOf({"alpha", "beta", "Alphabet", "gamma alpha"});
    // FindText returns the hit without selecting it, but later searches continue from it.
    EXPECT_EQ(list.FindText(QStringLiteral("alpha"), 0, false), 0);
    EXPECT_EQ(list.selectedRow(), -1);
    EXPECT_EQ(list.FindNext(QStringLiteral("alpha"), true), 3); // case-sensitive: "Alphabet" is no hit
    EXPECT_EQ(list.selectedRow(), 3);
    // Searching without case, nothing matches after row 3, so the result is -1.
    EXPECT_EQ(list.FindNext(QStringLiteral("alpha"), false), -1);
    EXPECT_EQ(list.FindNext(QStringLiteral("alpha"), false), 0); // after a miss the search starts over
    EXPECT_EQ(list.findPrev(QStringLiteral("alpha"), false), -1);
    // After the miss, findPrev starts again from the last row.
    EXPECT_EQ(list.findPrev(QStringLiteral("alpha"), false), 3);
    // Searching with case back from row 3 passes over "Alphabet" and lands on row 0, which becomes
    // selected.
    EXPECT_EQ(list.findPrev(QStringLiteral("alpha"), true), 0);
    EXPECT_EQ(list.selectedRow(), 0);
    // The search starts at the given row and does not wrap.
    EXPECT_EQ(list.FindText(QStringLiteral("beta"), 2, false), -1);
    // A negative start counts as row 0, and any part of a row can match.
    EXPECT_EQ(list.FindText(QStringLiteral("bet"), -3, false), 1);
}
