/*
 * Tests ScrollList: how Add splits and wraps text, the 5000-line cap, rows filled from the top or
 * the bottom, line colour rules, tooltips for clipped lines, frame and selection painting, the
 * scroll thumb, wheel, key and mouse navigation, owner drawing, and saving and loading. Most
 * painted tests use TenRowList, which fixes the palette, draws black text on white and makes the
 * list exactly ten font rows high, so row n starts at n * rowHeight. inkExtent finds the rightmost
 * non-white pixel in a row band, which tells which text landed where. wheel sends a vertical wheel
 * event with a chosen angle delta.
 */
#include "PaintedTestSupport.h"
#include "support/QStringPrinter.h"

#include "support/TempDir.h"
#include "widgets/ScrollList.h"

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

constexpr int Width = 200;
constexpr int Rows = 10;

// A list ten rows high without a frame, black text on white, and no frame round the current line.
struct TenRowList
{
    // Declared before the list, the palette is in place when the list is built and is restored
    // only after the list is destroyed.
    FixedPalette palette;
    ScrollList list;

    TenRowList()
    {
        list.setBorderVisible(false);
        list.setColor(clWhite);
        ComponentFont font = list.Font();
        font.color = clBlack;
        list.setFont(font);
        list.setSelectedColor(clWhite);
        // The list is exactly ten font rows high, so row n spans n * rowHeight to (n + 1) *
        // rowHeight.
        list.resize(Width, rowHeight() * Rows);
    }

    int rowHeight() const { return QFontMetrics(list.Font().font).height(); }

    // grab renders the widget through its own paint handling into an image.
    QImage paint() { return list.grab().toImage(); }
};

// How far to the right a row's text reaches (0: no text in that row).
int inkExtent(const QImage &image, int top, int height)
{
    int extent = 0;
    // Skips a pixel at the band's top and bottom, the two left columns and the scroll bar, so
    // frame lines and the bar are not counted as text.
    for (int y = top + 1; y < top + height - 1; ++y) {
        for (int x = 2; x < image.width() - ScrollListModel::ScrollBarWidth - 1; ++x) {
            if (pixelAt(image, x, y) != clWhite)
                extent = std::max(extent, x);
        }
    }
    return extent;
}

void wheel(QWidget &widget, int delta)
{
    // The delta goes into the vertical angle delta; 120 is one wheel notch.
    QWheelEvent event(QPointF(10, 10), widget.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&widget, &event);
}

} // namespace

TEST(ScrollList, AddSplitsLinesWithAndWithoutWrapping)
{
    ScrollList plain;
    plain.Add(QStringLiteral("a\r\n\r\nb"));
    EXPECT_EQ(plain.Lines(), QStringList({QStringLiteral("a"), QString(), QStringLiteral("b")}));
    // The current line follows the last line added, index 2.
    EXPECT_EQ(plain.itemIndex(), 2);

    ScrollList wrapping;
    wrapping.setWrapText(true);
    wrapping.Add(QStringLiteral("a\r\n\r\nb"));
    // With wrapping on, the empty line between a and b is dropped.
    EXPECT_EQ(wrapping.Lines(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    // A long line is cut into pieces that fit the width.
    wrapping.Add(QString(200, u'x'));
    EXPECT_GT(wrapping.Count(), 3);
    // The scroll bar's width is taken off, since the pieces must fit beside it.
    const int available = wrapping.width() - ScrollListModel::ScrollBarWidth;
    for (const QString &piece : wrapping.Lines())
        EXPECT_LT(QFontMetrics(wrapping.Font().font).horizontalAdvance(piece), available) << piece.toStdString();
}

TEST(ScrollList, The5001stLineDropsTheOldestShownOrHidden)
{
    for (const bool shown : {true, false}) {
        ScrollList list;
        if (shown) {
            list.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        }
        for (int i = 0; i < 5000; ++i)
            list.Lines().append(QStringLiteral("line %1").arg(i));
        list.Add(QStringLiteral("line 5000"));
        EXPECT_EQ(list.Count(), 5000) << (shown ? "shown" : "hidden");
        EXPECT_EQ(list.Lines().first(), QStringLiteral("line 1"));
        EXPECT_EQ(list.Lines().last(), QStringLiteral("line 5000"));
        // The current line is the newest, at index 4999.
        EXPECT_EQ(list.itemIndex(), 4999);
    }
}

TEST(ScrollList, ClearThenPaintLeavesNoCurrentLine)
{
    TenRowList fixture;
    fixture.list.Add(QStringLiteral("one\r\ntwo"));
    fixture.list.Clear();
    const QImage image = fixture.paint();
    EXPECT_EQ(fixture.list.itemIndex(), -1);
    EXPECT_EQ(fixture.list.Count(), 0);
    // No pixel left of the scroll bar is anything but white, so no text is painted.
    EXPECT_EQ(inkExtent(image, 0, image.height()), 0);
}

TEST(ScrollList, ThreeLinesFillTheBottomRowsNewestLowest)
{
    TenRowList fixture;
    const int r = fixture.rowHeight();
    fixture.list.Add(QStringLiteral("W\r\nWWW\r\nWWWWWW"));
    const QImage image = fixture.paint();
    EXPECT_EQ(fixture.list.visibleLines(), Rows);
    // Filling from the top, three lines take rows 7 to 9 and rows 0 to 6 stay empty; the texts'
    // widths show which line landed in which row.
    for (int row = 0; row < Rows - 3; ++row)
        EXPECT_EQ(inkExtent(image, row * r, r), 0) << "row " << row;
    const int oldest = inkExtent(image, 7 * r, r);
    const int middle = inkExtent(image, 8 * r, r);
    const int newest = inkExtent(image, 9 * r, r);
    EXPECT_GT(oldest, 0);
    EXPECT_GT(middle, oldest);
    EXPECT_GT(newest, middle);

    // From the bottom the newest line takes the top row instead.
    fixture.list.setFillDirection(FillDirection::dirFromBottom);
    const QImage turned = fixture.paint();
    EXPECT_EQ(inkExtent(turned, 0, r), newest);
    EXPECT_EQ(inkExtent(turned, 2 * r, r), oldest);
    // Row 3 stays empty, because only rows 0 to 2 hold the three lines.
    EXPECT_EQ(inkExtent(turned, 3 * r, r), 0);
}

TEST(ScrollList, ALineColorRuleDrawsItsLinesInTheirOwnColour)
{
    TenRowList fixture;
    fixture.list.setSelectedColor(clWhite);
    fixture.list.Add(QStringLiteral("WWW plain\r\n!WWW marked"));
    // No line is current while the colours are counted.
    fixture.list.setItemIndex(-1);
    const auto pixelsOf = [](const QImage &image, ColorValue color) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width() - ScrollListModel::ScrollBarWidth; ++x)
                count += pixelAt(image, x, y) == color ? 1 : 0;
        }
        return count;
    };
    const int blackBefore = pixelsOf(fixture.paint(), clBlack);
    ASSERT_GT(blackBefore, 0);
    EXPECT_EQ(pixelsOf(fixture.paint(), clRed), 0);

    // Lines starting with "!" get red; nullopt leaves a line in the font's colour, as the
    // lineColor checks below show.
    fixture.list.setLineColorRule([](const QString &line) -> std::optional<ColorValue> {
        if (line.startsWith(u'!'))
            return clRed;
        return std::nullopt;
    });
    EXPECT_EQ(fixture.list.lineColor(QStringLiteral("!WWW marked")), clRed);
    EXPECT_EQ(fixture.list.lineColor(QStringLiteral("WWW plain")), clBlack);
    const QImage marked = fixture.paint();
    EXPECT_GT(pixelsOf(marked, clRed), 0);
    // The other line keeps the font's colour: about half the black is left.
    EXPECT_GT(pixelsOf(marked, clBlack), 0);
    // There is less black than before, because the marked line is now red.
    EXPECT_LT(pixelsOf(marked, clBlack), blackBefore);
}

TEST(ScrollList, ALineWiderThanTheListShowsItsWholeTextAsTooltip)
{
    TenRowList fixture;
    const QString longLine =
        QStringLiteral("..failed to copy ") + QString(80, u'x') + QStringLiteral(": Permission denied");
    fixture.list.Add(QStringLiteral("short\r\n") + longLine);
    fixture.paint();
    const int r = fixture.rowHeight();
    // Filling from the top, the newest line is in the lowest row.
    EXPECT_EQ(fixture.list.clippedLineText({20, 9 * r + r / 2}), longLine);
    EXPECT_EQ(fixture.list.clippedLineText({20, 8 * r + r / 2}), QString());
    EXPECT_EQ(fixture.list.clippedLineText({20, r / 2}), QString()); // an empty row

    // Widened to the line's advance plus 20 pixels, the long line fits and gives no tooltip.
    fixture.list.resize(QFontMetrics(fixture.list.Font().font).horizontalAdvance(longLine) + 20, 10 * r);
    fixture.paint();
    EXPECT_EQ(fixture.list.clippedLineText({20, 9 * r + r / 2}), QString());
}

TEST(ScrollList, FrameStaysVisibleUnlessARowIsSelected)
{
    TenRowList fixture;
    ScrollList &list = fixture.list;
    const int r = fixture.rowHeight();
    list.setBorderVisible(true);
    list.setSelectedBackground(clBlue);
    list.Add(QStringLiteral("a\r\nb\r\nc"));
    list.setItemIndex(0); // the current line's own frame goes round the oldest line, in row 7
    const ColorValue frame = colorToRGB(clActiveBorder); // not focused
    ASSERT_NE(frame, clWhite);
    QImage image = fixture.paint();
    // Column 0 is the list frame, in the unfocused active-border colour, beside filled and empty
    // rows alike.
    EXPECT_EQ(pixelAt(image, 0, 9 * r + r / 2), frame);   // beside the newest line
    EXPECT_EQ(pixelAt(image, 0, r / 2), frame);           // beside an empty row
    // At row 7 the current line's frame, drawn in the white selected colour, covers the list
    // frame.
    EXPECT_EQ(pixelAt(image, 0, 7 * r + r / 2), clWhite); // the current line's frame
    // The frame also runs along the bottom and top rows.
    EXPECT_EQ(pixelAt(image, 20, list.height() - 1), frame);
    EXPECT_EQ(pixelAt(image, 20, 0), frame);
    EXPECT_EQ(pixelAt(image, 1, 8 * r + r / 2), clWhite);

    list.setSelectionStart(1);
    list.setSelectionEnd(1);
    image = fixture.paint();
    EXPECT_EQ(pixelAt(image, 0, 8 * r + r / 2), clBlue); // the selected row covers the frame
    EXPECT_EQ(pixelAt(image, 1, 8 * r + r / 2), clBlue);
    EXPECT_EQ(pixelAt(image, 0, 9 * r + r / 2), frame);
}

TEST(ScrollList, ThumbKeepsItsMinimumHeight)
{
    TenRowList fixture;
    // 1001 lines in a 100-pixel list leave the visible window only a small share of the bar's
    // height.
    fixture.list.resize(Width, 100);
    for (int i = 0; i < 1000; ++i)
        fixture.list.Lines().append(QStringLiteral("x"));
    fixture.list.Add(QStringLiteral("last"));
    const QImage image = fixture.paint();
    // The window covers rows 98 to 100 of the bar; the thumb grows upward to 8 pixels: 92 to 99.
    const int x = Width - ScrollListModel::ScrollBarWidth / 2;
    const ColorValue face = colorToRGB(clBtnFace);
    const ColorValue shadow = colorToRGB(clBtnShadow);
    const ColorValue thumb = colorToRGB(clWindowText);
    ASSERT_NE(face, thumb);
    // The column tested is the middle of the bar; above row 92 it shows only button face.
    EXPECT_EQ(pixelAt(image, x, 91), face);
    EXPECT_EQ(pixelAt(image, x, 92), shadow); // the thumb's outline
    for (int y = 93; y < 99; ++y)
        EXPECT_EQ(pixelAt(image, x, y), thumb) << y;

    // One or two lines draw no thumb.
    TenRowList two;
    two.list.Add(QStringLiteral("a\r\nb"));
    const QImage plain = two.paint();
    // With two lines, the whole bar column stays button face.
    for (int y = 1; y < plain.height() - 1; ++y)
        ASSERT_EQ(pixelAt(plain, Width - 4, y), face) << y;
}

TEST(ScrollList, WheelAtTheLastLineFiresBelowBottom)
{
    TenRowList fixture;
    fixture.list.Add(QStringLiteral("a\r\nb\r\nc"));
    QSignalSpy below(&fixture.list, &ScrollList::onScrollBelowBottom);
    QSignalSpy above(&fixture.list, &ScrollList::onScrollAboveTop);
    QSignalSpy changed(&fixture.list, &ScrollList::onSelectionChange);

    wheel(fixture.list, -120); // towards the user
    // Already on the last line, a notch towards the user fires onScrollBelowBottom once and
    // changes neither the current line nor the selection.
    EXPECT_EQ(below.count(), 1);
    EXPECT_EQ(fixture.list.itemIndex(), 2);
    EXPECT_EQ(changed.count(), 0);

    wheel(fixture.list, 60); // half a notch moves nothing yet
    EXPECT_EQ(fixture.list.itemIndex(), 2);
    wheel(fixture.list, 60);
    // The second half notch completes 120, which moves up one line and raises one selection
    // change.
    EXPECT_EQ(fixture.list.itemIndex(), 1);
    EXPECT_EQ(changed.count(), 1);
    wheel(fixture.list, 240);
    EXPECT_EQ(fixture.list.itemIndex(), 0);
    EXPECT_EQ(above.count(), 1);
}

TEST(ScrollList, KeysMoveTheCurrentLineAndShiftSelects)
{
    TenRowList fixture;
    ScrollList &list = fixture.list;
    for (int i = 0; i < 30; ++i)
        list.Lines().append(QString::number(i));
    list.Add(QStringLiteral("30"));
    fixture.paint();

    QTest::keyClick(&list, Qt::Key_Home);
    EXPECT_EQ(list.itemIndex(), 0);
    QTest::keyClick(&list, Qt::Key_PageDown);
    // PageDown moves ten lines, one page of the ten-row list.
    EXPECT_EQ(list.itemIndex(), Rows);
    QTest::keyClick(&list, Qt::Key_End);
    EXPECT_EQ(list.itemIndex(), 30);
    QTest::keyClick(&list, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(&list, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(list.itemIndex(), 28);
    EXPECT_EQ(list.SelectionStart(), 30);
    EXPECT_EQ(list.SelectionEnd(), 29); // the line current before the key
    QTest::keyClick(&list, Qt::Key_Down);
    // A plain Down moves the current line to 29 and keeps the selection, whose end again becomes
    // the line that was current before the key.
    EXPECT_EQ(list.SelectionEnd(), 28);
    EXPECT_EQ(list.itemIndex(), 29);

    // Selected rows are painted in the selection background; line 29 is current, so the window ends
    // there and line 30 is out of view.
    list.setSelectedBackground(clBlue);
    const QImage image = fixture.paint();
    EXPECT_EQ(list.visibleLast(), 29);
    // Reads column 1, two pixels into the row, inside the row's fill.
    const auto rowColor = [&](int row) { return pixelAt(image, 1, row * fixture.rowHeight() + 2); };
    EXPECT_EQ(rowColor(9), clBlue); // line 29
    EXPECT_EQ(rowColor(8), clBlue); // line 28
    EXPECT_EQ(rowColor(7), clWhite);
}

TEST(ScrollList, MouseSelectsRowsAndDragsTheThumb)
{
    TenRowList fixture;
    ScrollList &list = fixture.list;
    const int r = fixture.rowHeight();
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    list.Add(QStringLiteral("a\r\nb\r\nc"));
    QTest::mouseClick(&list, Qt::LeftButton, Qt::NoModifier, QPoint(20, 8 * r + r / 2));
    EXPECT_EQ(list.itemIndex(), 1);
    // An empty row of the short list gives a line before the first.
    QTest::mouseClick(&list, Qt::LeftButton, Qt::NoModifier, QPoint(20, r / 2));
    EXPECT_LT(list.itemIndex(), 0);

    for (int i = 0; i < 97; ++i)
        list.Lines().append(QStringLiteral("x"));
    list.Add(QStringLiteral("last")); // 101 lines, the window at the end
    fixture.paint();
    QSignalSpy debug(&list, &ScrollList::onDebug);
    const int x = Width - 3;
    const int y = list.height() - 2;
    // A press on the scroll bar near the bottom reports its y through onDebug, as the second
    // argument.
    QTest::mousePress(&list, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    ASSERT_EQ(debug.count(), 1);
    EXPECT_EQ(debug.first().at(1).toString(), QStringLiteral("mousedown: %1").arg(y));
    // Dragging up by a tenth of the height walks back a tenth of the lines.
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y - list.height() / 10), list.mapToGlobal(QPointF(x, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&list, &move);
    EXPECT_EQ(list.itemIndex(), 100 - 10);
    QTest::mouseRelease(&list, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
}

TEST(ScrollList, OwnerDrawnRowsGetTheirBoxes)
{
    TenRowList fixture;
    const int r = fixture.rowHeight();
    fixture.list.Add(QStringLiteral("a\r\nb"));
    QStringList drawn;
    QObject::connect(&fixture.list, &ScrollList::onDrawLine, &fixture.list,
                     [&](QObject *, QPainter *canvas, int x1, int y1, int x2, int y2, const QString &text) {
                         // Each row's box runs from x 1 to just left of the scroll bar and is one
                         // row high.
                         ASSERT_NE(canvas, nullptr);
                         EXPECT_EQ(x1, 1);
                         EXPECT_EQ(x2, Width - ScrollListModel::ScrollBarWidth - 1);
                         EXPECT_EQ(y2 - y1, r);
                         drawn.append(QStringLiteral("%1@%2").arg(text).arg(y1));
                     });
    fixture.paint();
    // Rows are drawn from the bottom up: b in row 9 comes before a in row 8.
    EXPECT_EQ(drawn, QStringList({QStringLiteral("b@%1").arg(9 * r), QStringLiteral("a@%1").arg(8 * r)}));
}

TEST(ScrollList, SavesAndLoadsItsLines)
{
    TempDir dir;
    const QString file = dir.filePath(QStringLiteral("log.txt"));
    ScrollList list;
    list.Add(QStringLiteral("first\r\nsecond ü"));
    ASSERT_TRUE(list.saveToFile(file));
    // Lines are written as UTF-8, each ending in CRLF, the last line included.
    EXPECT_EQ(readWholeFile(file), QByteArray("first\r\nsecond \xC3\xBC\r\n"));

    ScrollList other;
    other.Add(QStringLiteral("kept"));
    EXPECT_FALSE(other.LoadFromFile(dir.filePath(QStringLiteral("missing.txt"))));
    // A missing file returns false and leaves the lines as they were.
    EXPECT_EQ(other.Lines(), QStringList({QStringLiteral("kept")}));
    ASSERT_TRUE(other.LoadFromFile(file));
    EXPECT_EQ(other.Lines(), list.Lines());
    EXPECT_EQ(other.itemIndex(), 0); // loading leaves the current line alone

    // Saving into a folder that does not exist returns false.
    EXPECT_FALSE(list.saveToFile(dir.filePath(QStringLiteral("no/such/folder/log.txt"))));
}
