/*
 * Tests the list box: column lines and how they follow a connected header, tooltips for cut-off
 * cells, row colours, fonts and progress bars, date and text sorting, CSV and HTML export,
 * searching, moving and deleting rows along with the selection, column counts and widths, check
 * toggling, name=value lookup, and lines owned outside the list box. Rows are strings whose
 * columns each end in "||", and a leading "<!--" marks a row disabled. Painting tests use
 * ShownList, which shows a frameless list and grabs its viewport, so pixel positions are viewport
 * positions.
 */
#include "PaintedTestSupport.h"
#include "support/QStringPrinter.h"

#include "platform/Conventions.h"
#include "widgets/ListBox.h"
#include "widgets/ToolTipText.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QStandardItemModel>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <set>

namespace {

// A shown list box without a frame, so the viewport starts at the widget's corner; white rows and
// red column lines.
struct ShownList
{
    // Declared before the list, so it is constructed before it and destroyed after it.
    FixedPalette palette;
    ListBox list;

    explicit ShownList(const QStringList &lines)
    {
        list.resize(400, 120);
        list.setFrameShape(QFrame::NoFrame);
        // Line colouring off and a white background make every row the same colour, so only the
        // column lines are red.
        list.setLineColoring(false);
        list.setColor(clWhite);
        list.setColumnSepColor(clRed);
        list.Items().setLines(lines);
        // Shown and waited for, so later grabs return a painted viewport.
        list.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    QImage paint() { return list.viewport()->grab().toImage(); }
    // With no frame, row r's centre is r times the row height plus half of it, e.g. row 1 at a
    // height of 20 is y = 30.
    int rowMiddle(int row) const { return row * list.rowHeight() + list.rowHeight() / 2; }
};

// Collects every x on line y whose pixel is exactly clRed, i.e. the column line positions.
std::set<int> redColumns(const QImage &image, int y)
{
    std::set<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        if (pixelAt(image, x, y) == clRed)
            columns.insert(x);
    }
    return columns;
}

// Looks only in the leftmost 60 columns of the given band of rows for a strongly blue, weakly red
// pixel.
bool hasBluishPixel(const QImage &image, int top, int height)
{
    for (int y = top; y < top + height; ++y) {
        for (int x = 0; x < 60; ++x) {
            const ColorValue c = pixelAt(image, x, y);
            if (blueOf(c) > 150 && redOf(c) < 100)
                return true;
        }
    }
    return false;
}

struct Header
{
    // Three columns and no rows: the header only needs sections to size.
    QStandardItemModel model{0, 3};
    QHeaderView view{Qt::Horizontal};

    explicit Header(std::initializer_list<int> widths)
    {
        view.setModel(&model);
        int section = 0;
        for (const int width : widths)
            view.resizeSection(section++, width);
    }
};

} // namespace

TEST(ListBox, DrawsColumnLinesAtTheHeaderWidths)
{
    ShownList shown({QStringLiteral("A||B||C||"), QStringLiteral("D||E||F||")});
    EXPECT_EQ(redColumns(shown.paint(), 2), (std::set<int>{91, 183, 275})); // no header: 92 apart

    // With a header connected, each line sits on the last pixel of its column: widths 50, 80 and
    // 60 end at 49, 129 and 189, on every row.
    Header header({50, 80, 60});
    shown.list.connectHeader(&header.view);
    EXPECT_EQ(shown.list.getColWidth(2), 60);
    EXPECT_EQ(redColumns(shown.paint(), 2), (std::set<int>{49, 129, 189}));
    EXPECT_EQ(redColumns(shown.paint(), shown.rowMiddle(1)), (std::set<int>{49, 129, 189}));

    header.view.resizeSection(1, 100); // one section follows
    // Only the widened column and those after it shift: 50 + 100 - 1 = 149 and 149 + 60 = 209.
    EXPECT_EQ(redColumns(shown.paint(), 2), (std::set<int>{49, 149, 209}));

    // Hidden parts of a row are not drawn, nor are their columns.
    shown.list.setHideEndAfterString(QStringLiteral("B"));
    EXPECT_EQ(redColumns(shown.paint(), 2), (std::set<int>{49}));
    shown.list.setHideEndAfterString(QString());
    // With "A||" hidden from the start, two cells remain and get lines at the first two header
    // boundaries, 49 and 149.
    shown.list.setHideBeginToString(QStringLiteral("A||"));
    EXPECT_EQ(redColumns(shown.paint(), 2), (std::set<int>{49, 149}));

    // Lines in the control's own colour are not drawn.
    shown.list.setColumnSepColor(clWhite);
    EXPECT_TRUE(redColumns(shown.paint(), 2).empty());
}

TEST(ListBox, ACellItsColumnCutsOffShowsItsWholeTextAsTooltip)
{
    const QString longText = QStringLiteral("/home/anna/Documents/Letters/2026/to the tax office");
    // The middle cell's text is far wider than its 60-pixel column.
    ShownList shown({QStringLiteral("short||") + longText + QStringLiteral("||fits||")});
    Header header({60, 60, 200});
    shown.list.connectHeader(&header.view);
    const int y = shown.rowMiddle(0);
    EXPECT_EQ(shown.list.clippedCellText({10, y}), QString());                              // "short" fits its column
    EXPECT_EQ(shown.list.clippedCellText({70, y}), longText);                               // cut off by its column
    EXPECT_EQ(shown.list.clippedCellText({150, y}), QString());                             // "fits"
    EXPECT_EQ(shown.list.clippedCellText({70, y + 3 * shown.list.rowHeight()}), QString()); // no row

    // Wide enough, nothing is cut off.
    header.view.resizeSection(1, 400);
    EXPECT_EQ(shown.list.clippedCellText({70, y}), QString());
    // Back to 60 pixels, so the tooltip below has cut-off text to show.
    header.view.resizeSection(1, 60);

    // The tooltip the list shows at that place.
    QHelpEvent help(QEvent::ToolTip, {70, y}, shown.list.viewport()->mapToGlobal(QPoint(70, y)));
    QCoreApplication::sendEvent(shown.list.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), toolTipText(longText));
    // Hides the shared tooltip so it does not carry over into later tests.
    QToolTip::hideText();
}

TEST(ListBox, RowColoursFontsAndProgress)
{
    // Row 0 is disabled by its "<!--" prefix; the disabled font is made blue so its text can be
    // spotted.
    ShownList shown({QStringLiteral("<!--off||"), QStringLiteral("on||"), QStringLiteral("third||")});
    ListBox &list = shown.list;
    list.setLineColoring(true);
    ComponentFont disabled = list.fontDisabled();
    disabled.color = clBlue;
    list.setFontDisabled(disabled);
    list.Items().setSelectedRow(2);
    list.setProgressExists(true);
    list.setProgress(1, 50);
    const QImage image = shown.paint();
    const int r = list.rowHeight();
    // Two pixels in from the right edge, clear of any text and beyond the progress bar.
    const int right = image.width() - 2;

    EXPECT_EQ(pixelAt(image, right, shown.rowMiddle(0)), clWhite);                 // even row
    EXPECT_EQ(pixelAt(image, 150, shown.rowMiddle(1)), clLime);                    // progress over the odd row
    EXPECT_EQ(pixelAt(image, right, shown.rowMiddle(1)), rgbColor(204, 204, 204)); // odd row beyond the bar
    EXPECT_EQ(pixelAt(image, 198, r + 1), clLime);                                 // 400 / 100 * 50 - 1 wide
    EXPECT_EQ(pixelAt(image, 199, r + 1), rgbColor(204, 204, 204));
    EXPECT_EQ(pixelAt(image, right, shown.rowMiddle(2)), clYellow); // the selected row
    EXPECT_TRUE(hasBluishPixel(image, 0, r));                       // the disabled row's font
    // The selected third row is drawn in the normal font, not the blue one.
    EXPECT_FALSE(hasBluishPixel(image, 2 * r, r));
}

TEST(ListBox, SortByColumnAsDateTime)
{
    // The C locale fixes the text form dateTimeToText produces, so the date order and the text
    // order of these cells differ.
    const QLocale c = QLocale::c();
    const QString december = dateTimeToText(45273.25, c); // 13 Dec 2023 06:00
    const QString january3 = dateTimeToText(45294.5, c);  // 3 Jan 2024 12:00
    const QString january10 = dateTimeToText(45301, c);   // 10 Jan 2024
    const QStringList lines = {QStringLiteral("a||") + january3 + QStringLiteral("||"),
                               QStringLiteral("b||") + december + QStringLiteral("||"),
                               QStringLiteral("c||") + january10 + QStringLiteral("||")};
    ListBox list;
    list.Items().setLines(lines);
    // Ascending with date parsing gives the date order b, a, c.
    list.SortByColumn(1, true, true, c);
    EXPECT_EQ(list.getColValue(0, 0), QStringLiteral("b"));
    EXPECT_EQ(list.getColValue(1, 0), QStringLiteral("a"));
    EXPECT_EQ(list.getColValue(2, 0), QStringLiteral("c"));
    // Descending with date parsing starts with the latest row, c.
    list.SortByColumn(1, false, true, c);
    EXPECT_EQ(list.getColValue(0, 0), QStringLiteral("c"));
    // As texts, "10 Jan" comes before "13 Dec" and "3 Jan".
    list.SortByColumn(1, true, false, c);
    EXPECT_EQ(list.getColValue(0, 0), QStringLiteral("c"));
    EXPECT_EQ(list.getColValue(2, 0), QStringLiteral("a"));
}

TEST(ListBox, ExportsCsvAndHtml)
{
    ListBox list;
    list.Items().setLines({QStringLiteral("a||b||"), QStringLiteral("c||d<e>||")});
    QString text;
    // CSV joins a row's columns with ";", keeps the separator after the last column, ends every
    // row with CR LF and does no escaping.
    ASSERT_TRUE(list.exportCsvText(text));
    EXPECT_EQ(text, QStringLiteral("a;b;\r\nc;d<e>;\r\n"));

    // Without header titles every row gets a row anchor, only the first row's cells get column
    // anchors, cells have a white background and a black size-2 font, and "<" and ">" are escaped.
    ASSERT_TRUE(list.exportHtmlText(text));
    EXPECT_EQ(text, QStringLiteral("<table width=100% border=0>\r\n"
                                   "<tr><a name=\"row0\"></a>"
                                   "<td bgcolor=#ffffff><a name=\"col0\"></a><font size=2 color=#000000>a</td>"
                                   "<td bgcolor=#ffffff><a name=\"col1\"></a><font size=2 color=#000000>b</td></tr>\r\n"
                                   "<tr><a name=\"row1\"></a>"
                                   "<td bgcolor=#ffffff><font size=2 color=#000000>c</td>"
                                   "<td bgcolor=#ffffff><font size=2 color=#000000>d&lt;e&gt;</td></tr>\r\n"
                                   "</table>\r\n"));

    // Header titles with their font tag and background come first, then the font tag and
    // background that replace the defaults for body cells.
    ASSERT_TRUE(list.exportHtmlText(text, {QStringLiteral("Source"), QStringLiteral("Target")},
                                    QStringLiteral("<font>"), QStringLiteral("#000000"), QStringLiteral("<i>"),
                                    QStringLiteral("#eeeeee")));
    EXPECT_EQ(text, QStringLiteral("<table width=100% border=0>\r\n"
                                   "<tr><td bgcolor=#000000><font>Source</td><td bgcolor=#000000><font>Target</td>"
                                   "</tr>\r\n"
                                   "<tr><a name=\"row0\"></a><td bgcolor=#eeeeee><a name=\"col0\"></a><i>a</td>"
                                   "<td bgcolor=#eeeeee><a name=\"col1\"></a><i>b</td></tr>\r\n"
                                   "<tr><a name=\"row1\"></a><td bgcolor=#eeeeee><i>c</td>"
                                   "<td bgcolor=#eeeeee><i>d&lt;e&gt;</td></tr>\r\n"
                                   "</table>\r\n"));
}

TEST(ListBox, FindNextAndPreviousSelectInTheView)
{
    ListBox list;
    list.Items().setLines(
        {QStringLiteral("apple"), QStringLiteral("banana"), QStringLiteral("apple pie"), QStringLiteral("Apple")});
    // The third argument makes the search case-sensitive, and a hit also becomes the current
    // index.
    EXPECT_EQ(list.FindText(QStringLiteral("apple"), 0, true), 0);
    EXPECT_EQ(list.currentIndex().row(), 0);
    EXPECT_EQ(list.FindNext(QStringLiteral("apple"), true), 2); // case-sensitive: not "Apple"
    EXPECT_EQ(list.currentIndex().row(), 2);
    // Nothing after row 2 matches, so -1 comes back.
    EXPECT_EQ(list.FindNext(QStringLiteral("apple"), true), -1);
    EXPECT_EQ(list.Items().selectedRow(), 2); // no hit keeps the selection
    EXPECT_EQ(list.findPrev(QStringLiteral("apple"), false), 2);
    EXPECT_EQ(list.findPrev(QStringLiteral("apple"), true), 0);
    EXPECT_EQ(list.currentIndex().row(), 0);
    // Row 2 holds "pie", but a search from row 3 does not go back to it.
    EXPECT_EQ(list.FindText(QStringLiteral("pie"), 3, false), -1);
}

TEST(ListBox, MoveItemUpTakesTheSelectionAlong)
{
    ShownList shown({QStringLiteral("first||"), QStringLiteral("second||"), QStringLiteral("third||")});
    ListBox &list = shown.list;
    // A real click selects row 1, so Items() and the selection model agree before the move.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, shown.rowMiddle(1)));
    ASSERT_EQ(list.Items().selectedRow(), 1);

    // Moving row 1 up swaps it with row 0, and the selection follows it to row 0 as a single
    // index.
    EXPECT_TRUE(list.moveItemUp(1));
    EXPECT_EQ(list.GetItem(0), QStringLiteral("second||"));
    EXPECT_EQ(list.Items().selectedRow(), 0);
    EXPECT_EQ(list.currentIndex().row(), 0);
    EXPECT_EQ(list.selectionModel()->selectedIndexes().size(), 1);
    // Row 0 cannot move further up.
    EXPECT_FALSE(list.moveItemUp(0));
    EXPECT_TRUE(list.moveItemDown(0));
    EXPECT_EQ(list.currentIndex().row(), 1);
    // deleteSelected reports how many rows it removed and leaves no current index.
    EXPECT_EQ(list.deleteSelected(), 1);
    EXPECT_EQ(list.model()->rowCount(), 2);
    EXPECT_FALSE(list.currentIndex().isValid());

    // The wheel moves the selection when asked to.
    list.setMouseMoveIndex(true);
    list.Items().setSelectedRow(0);
    // One notch down (an angle delta of -120) with setMouseMoveIndex on moves the selected row
    // from 0 to 1.
    QWheelEvent down(QPointF(10, 10), list.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list.viewport(), &down);
    EXPECT_EQ(list.Items().selectedRow(), 1);
}

TEST(ListBox, ColumnCountAndWidths)
{
    ListBox list;
    // Columns without a set width report DefaultColumnWidth, and a column past the count reports
    // -1.
    list.setColumns(3);
    EXPECT_EQ(list.Columns(), 3);
    EXPECT_EQ(list.getColWidth(2), ListBox::DefaultColumnWidth);
    list.setColumns(1);
    EXPECT_EQ(list.getColWidth(1), -1);
    // Loaded lines raise the count to the widest row: "a||b||c||d||" has four columns.
    list.Items().setLines({QStringLiteral("a||b||c||d||"), QStringLiteral("e")});
    EXPECT_EQ(list.Columns(), 4);

    // formatColumns takes the column count from the header's model, five here, so index 4 accepts
    // a width and index 5 does not.
    Header header({10, 20, 30});
    header.model.setColumnCount(5);
    list.formatColumns(&header.view);
    EXPECT_FALSE(list.setColWidth(5, 40));
    EXPECT_TRUE(list.setColWidth(4, 40));
    EXPECT_EQ(list.getColWidth(4), 40);
    EXPECT_EQ(list.getColWidth(-1), -1);
}

TEST(ListBox, ClickTogglesCheckStatesAndLinesReadAsNamesAndValues)
{
    ShownList shown({QStringLiteral("beta=2"), QStringLiteral("<!--alpha=1"), QStringLiteral("gamma=x")});
    ListBox &list = shown.list;
    // With setCheckOnClick on, each click on the row toggles its check state.
    list.setCheckOnClick(true);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, shown.rowMiddle(2)));
    EXPECT_TRUE(list.Checked(2));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, shown.rowMiddle(2)));
    EXPECT_FALSE(list.Checked(2));

    // The name before "=" is matched without regard to case, and "<!--alpha=1" is found as
    // "ALPHA", so the disabled prefix does not get in the way.
    EXPECT_EQ(list.getNameIndex(QStringLiteral("ALPHA")), 1);
    EXPECT_EQ(list.getValueAsInt(QStringLiteral("beta")), 2);
    // The value "x" is not a number and reads as 0.
    EXPECT_EQ(list.getValueAsInt(2), 0);
    EXPECT_TRUE(list.IsDisabled(1));
    // Sorting rows 0 to 2 puts "<!--alpha=1" first and "gamma=x" last.
    list.quickSort(0, 2);
    EXPECT_EQ(list.GetItem(0), QStringLiteral("<!--alpha=1"));
    EXPECT_EQ(list.GetItem(2), QStringLiteral("gamma=x"));
}

TEST(ListBox, DrawsAndForwardsToAttachedLines)
{
    // The lines are owned here, outside the list box, so they outlive it.
    ListBoxLines items;
    int modelCalls = 0;
    // The owner's own change callback counts every change.
    items.onChanged = [&] { ++modelCalls; };
    {
        ListBox list;
        list.setItems(&items);
        items.append(QStringLiteral("x||y||"));
        EXPECT_EQ(modelCalls, 1); // the owner's callback still runs
        EXPECT_EQ(list.model()->rowCount(), 1);
        // The edit writes through to the attached lines, replacing the second column of row 0.
        EXPECT_TRUE(list.setColValue(0, 1, QStringLiteral("z")));
        EXPECT_EQ(items.line(0), QStringLiteral("x||z||"));
        // Detaching empties the view; attaching again just before the block ends checks that
        // destroying the list box lets go of the lines.
        list.setItems(nullptr);
        EXPECT_EQ(list.model()->rowCount(), 0);
        list.setItems(&items);
    }
    items.append(QStringLiteral("after")); // the list box is gone: only the owner hears of it
    // Three changes reached the owner: the first append, the column edit and the last append.
    EXPECT_EQ(modelCalls, 3);
}
