/*
 * Unit tests for ScrollListModel that run without a widget. measure charges ten pixels per
 * character and rows are ten pixels high, so every wrap point, row position, hit test and thumb
 * coordinate in the expectations can be worked out by hand. Each test builds a model with
 * withLines or directly, then calls Add or writes Lines. Most tests call layout before reading
 * rows, the visible window or the thumb, as a paint would. indices and tops reduce the rows
 * returned for painting to plain lists that are easy to compare.
 */
#include "support/QStringPrinter.h"

#include "widgetmodels/ScrollListModel.h"

#include <gtest/gtest.h>

namespace {

// A fixed glyph width keeps wrapping the same across fonts. A 100-pixel width less the scroll bar
// therefore fits exactly 9 characters.
constexpr int CharWidth = 10;
constexpr int Row = 10; // row height

int measure(const QString &text)
{
    return static_cast<int>(text.size()) * CharWidth;
}

ScrollListModel withLines(int count, FillDirection direction = FillDirection::dirFromTop)
{
    ScrollListModel model;
    model.fillDirection = direction;
    for (int i = 0; i < count; ++i)
        model.Add(QStringLiteral("line %1").arg(i), 300, measure);
    return model;
}

// Line indices in the order rows returns them, newest first in these tests.
QList<int> indices(const QList<ScrollListModel::Row> &rows)
{
    QList<int> result;
    for (const auto &row : rows)
        result.append(row.index);
    return result;
}

// Top y of each row, paired by position with indices.
QList<int> tops(const QList<ScrollListModel::Row> &rows)
{
    QList<int> result;
    for (const auto &row : rows)
        result.append(row.y);
    return result;
}

} // namespace

// Each of \r\n, \r and \n ends a line. A trailing terminator adds no empty line, so "\r\n" yields
// one empty string and an empty text yields none. A blank between two terminators is kept.
TEST(ScrollListModel, SplitsTextIntoLines)
{
    struct Case
    {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {QStringLiteral("a\r\n\r\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QString(), {}},
        {QStringLiteral("a\r"), {QStringLiteral("a")}},
        {QStringLiteral("a\nb\rc"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("\r\n"), {QString()}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScrollListModel::splitLines(c.text), c.lines) << c.text.toStdString();
}

// Empty lines survive Add only while WrapText is false. itemIndex then points at the last stored
// line, 2 here.
TEST(ScrollListModel, AddKeepsEmptyLinesOnlyWithoutWrapping)
{
    ScrollListModel plain;
    plain.Add(QStringLiteral("a\r\n\r\nb"), 300, measure);
    EXPECT_EQ(plain.Lines, QStringList({QStringLiteral("a"), QString(), QStringLiteral("b")}));
    EXPECT_EQ(plain.itemIndex(), 2);

    ScrollListModel wrapping;
    wrapping.WrapText = true;
    wrapping.Add(QStringLiteral("a\r\n\r\nb"), 300, measure);
    EXPECT_EQ(wrapping.Lines, QStringList({QStringLiteral("a"), QStringLiteral("b")}));

    // An empty text adds nothing but still makes the last line current.
    wrapping.storeItemIndex(0);
    wrapping.Add(QString(), 300, measure);
    EXPECT_EQ(wrapping.Count(), 2);
    EXPECT_EQ(wrapping.itemIndex(), 1);
}

TEST(ScrollListModel, WrapsIntoPiecesThatFitTheWidth)
{
    // 100 pixels less the 8-pixel scroll bar: a piece plus "#" must stay below 92, so 9 characters fit.
    EXPECT_EQ(ScrollListModel::wrapLine(QStringLiteral("abcdefghijklmnopqrst"), 100, measure),
              QStringList({QStringLiteral("abcdefghi"), QStringLiteral("jklmnopqr"), QStringLiteral("st")}));
    // Blanks at the cut are dropped.
    EXPECT_EQ(ScrollListModel::wrapLine(QStringLiteral("abcdefghi   \tjk"), 100, measure),
              QStringList({QStringLiteral("abcdefghi"), QStringLiteral("jk")}));
    // Never fewer than four characters, however narrow.
    EXPECT_EQ(ScrollListModel::wrapLine(QStringLiteral("abcdefghij"), 40, measure),
              QStringList({QStringLiteral("abcd"), QStringLiteral("efgh"), QStringLiteral("ij")}));

    ScrollListModel narrow;
    narrow.WrapText = true;
    narrow.Add(QStringLiteral("abcdefghijklmnopqrst"), 32, measure);
    EXPECT_EQ(narrow.Count(), 1); // a bitmap of 32 pixels or less does not wrap
}

TEST(ScrollListModel, KeepsAtMostMaxLineCountLines)
{
    ScrollListModel model = withLines(5001);
    EXPECT_EQ(model.Count(), 5000);
    EXPECT_EQ(model.Lines.first(), QStringLiteral("line 1"));
    EXPECT_EQ(model.itemIndex(), 4999);

    // Lines added behind the model's back are capped by the next paint's layout.
    model.Lines.append(QStringLiteral("extra"));
    model.layout(100, Row);
    EXPECT_EQ(model.Count(), 5000);
    EXPECT_EQ(model.Lines.last(), QStringLiteral("extra"));

    // A maxLineCount of 0 lets six lines pile up. Lowering it to 5 only takes effect at the next
    // layout, which trims to five lines and clamps itemIndex to 4.
    ScrollListModel unlimited;
    unlimited.maxLineCount = 0;
    for (int i = 0; i < 6; ++i)
        unlimited.Add(QStringLiteral("x"), 300, measure);
    unlimited.maxLineCount = 5;
    unlimited.layout(100, Row);
    EXPECT_EQ(unlimited.Count(), 5);
    EXPECT_EQ(unlimited.itemIndex(), 4);
}

// Clearing Lines directly leaves itemIndex stale until layout. Layout resets it to -1, and rows
// then has nothing to give.
TEST(ScrollListModel, ClearThenLayoutLeavesNoCurrentLine)
{
    ScrollListModel model = withLines(3);
    model.Lines.clear();
    model.layout(100, Row);
    EXPECT_EQ(model.itemIndex(), -1);
    EXPECT_TRUE(model.rows(100, Row).isEmpty());
}

// A 100-pixel height with 10-pixel rows gives ten rows. rows lists newest first in both
// directions, so only the y values show which edge each list fills from.
TEST(ScrollListModel, ShortListFillsFromTheEdgeOfItsDirection)
{
    ScrollListModel fromTop = withLines(3);
    fromTop.layout(100, Row); // ten rows
    EXPECT_EQ(fromTop.visibleLines(), 10);
    EXPECT_EQ(indices(fromTop.rows(100, Row)), QList<int>({2, 1, 0}));
    EXPECT_EQ(tops(fromTop.rows(100, Row)), QList<int>({90, 80, 70})); // newest in the bottom row

    ScrollListModel fromBottom = withLines(3, FillDirection::dirFromBottom);
    fromBottom.layout(100, Row);
    EXPECT_EQ(indices(fromBottom.rows(100, Row)), QList<int>({2, 1, 0}));
    EXPECT_EQ(tops(fromBottom.rows(100, Row)), QList<int>({0, 10, 20})); // newest in the top row
}

TEST(ScrollListModel, ViewWindowFollowsTheCurrentLine)
{
    ScrollListModel model = withLines(50);
    model.layout(100, Row);
    EXPECT_EQ(model.visibleFirst(), 39); // V + 1 rows, the oldest cut off at the top
    EXPECT_EQ(model.visibleLast(), 49);

    EXPECT_TRUE(model.setItemIndex(20));
    model.layout(100, Row);
    EXPECT_EQ(model.visibleFirst(), 20);
    EXPECT_EQ(model.visibleLast(), 30);

    EXPECT_TRUE(model.setItemIndex(25)); // inside the window: it stays
    model.layout(100, Row);
    EXPECT_EQ(model.visibleFirst(), 20);

    EXPECT_TRUE(model.setItemIndex(0));
    model.layout(100, Row);
    EXPECT_EQ(model.visibleFirst(), 0);
    EXPECT_EQ(model.visibleLast(), 10);
}

// With lines present, setItemIndex clamps into 0..Count-1: with five lines, -4 becomes 0 and 9
// becomes 4. With no lines, a negative value is stored as given, while 2 becomes -1. Each case
// first stores 1, so every write is a change and reports true.
TEST(ScrollListModel, ItemIndexWriteRule)
{
    struct Case
    {
        int lines;
        int value;
        int expected;
    };
    const Case cases[] = {{5, 3, 3}, {5, -4, 0}, {5, 9, 4}, {0, -4, -4}, {0, 2, -1}};
    for (const Case &c : cases) {
        ScrollListModel model = withLines(c.lines);
        model.storeItemIndex(1);
        EXPECT_TRUE(model.setItemIndex(c.value));
        EXPECT_EQ(model.itemIndex(), c.expected) << c.lines << " lines, " << c.value;
    }
    // withLines leaves the last line, 4, current, so writing 4 again reports false.
    ScrollListModel model = withLines(5);
    EXPECT_FALSE(model.setItemIndex(4)); // already current: nothing happens
}

TEST(ScrollListModel, HitTestCountsRowsThroughTheWindow)
{
    ScrollListModel model = withLines(3);
    model.layout(100, Row);
    EXPECT_EQ(model.hitTest(95, 100, Row), 2);
    EXPECT_EQ(model.hitTest(75, 100, Row), 0);
    EXPECT_EQ(model.hitTest(90, 100, Row), std::nullopt); // row borders belong to no row
    EXPECT_EQ(model.hitTest(80, 100, Row), std::nullopt);
    // An empty row of a short list gives a line before the first one.
    EXPECT_EQ(model.hitTest(65, 100, Row), -1);

    ScrollListModel fromBottom = withLines(3, FillDirection::dirFromBottom);
    fromBottom.layout(100, Row);
    EXPECT_EQ(fromBottom.hitTest(5, 100, Row), 2);
    EXPECT_EQ(fromBottom.hitTest(25, 100, Row), 0);
}

TEST(ScrollListModel, ScrollTargetsStopAtTheEdges)
{
    ScrollListModel fromTop = withLines(5);
    EXPECT_EQ(fromTop.scrollDownTarget(1), std::nullopt); // on the last line
    EXPECT_EQ(fromTop.scrollUpTarget(2), 2);
    fromTop.storeItemIndex(0);
    EXPECT_EQ(fromTop.scrollUpTarget(1), std::nullopt);
    EXPECT_EQ(fromTop.homeTarget(), 0);
    EXPECT_EQ(fromTop.endTarget(), 4);

    ScrollListModel fromBottom = withLines(5, FillDirection::dirFromBottom);
    EXPECT_EQ(fromBottom.scrollUpTarget(1), std::nullopt);
    EXPECT_EQ(fromBottom.scrollDownTarget(1), 3);
    EXPECT_EQ(fromBottom.homeTarget(), 4);
    EXPECT_EQ(fromBottom.endTarget(), 0);
}

// A single line gives no thumb. For 1000 lines the span is only two pixels, 98..100.
// withMinimumHeight stretches it upward to 92..100, an eight-pixel thumb.
TEST(ScrollListModel, ThumbSpanAndMinimumHeight)
{
    EXPECT_EQ(withLines(1).thumbSpan(100), std::nullopt);

    ScrollListModel model = withLines(1000);
    model.layout(100, Row); // window 989 ... 999
    const auto span = model.thumbSpan(100);
    ASSERT_TRUE(span);
    EXPECT_EQ(span->top, 98); // trunc(989 / 999 * 100)
    EXPECT_EQ(span->bottom, 100);
    const auto drawn = ScrollListModel::withMinimumHeight(*span);
    EXPECT_EQ(drawn.top, 92);
    EXPECT_EQ(drawn.bottom, 100);
    // Extended upward, but never above y = 1.
    EXPECT_EQ(ScrollListModel::withMinimumHeight({0, 4}).top, 1);

    // Filling from the bottom mirrors the span within the 100-pixel track, so 98..100 becomes
    // 0..2.
    ScrollListModel fromBottom = withLines(1000, FillDirection::dirFromBottom);
    fromBottom.layout(100, Row);
    const auto turned = fromBottom.thumbSpan(100);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->top, 0); // the newest lines sit at the top
    EXPECT_EQ(turned->bottom, 2);
}

// dragRows scales the drag distance by Count over the track height and ignores the sign. For
// example, 5 * 10 / 20 = 2.5 rounds to 2, and 7 * 10 / 20 = 3.5 rounds to 4. A zero height gives
// 0.
TEST(ScrollListModel, ThumbDragMovesRowsInProportion)
{
    const ScrollListModel model = withLines(10);
    EXPECT_EQ(model.dragRows(5, 20), 2);  // 2.5 goes to the even neighbour
    EXPECT_EQ(model.dragRows(-7, 20), 4); // 3.5 likewise
    EXPECT_EQ(model.dragRows(20, 20), 10);
    EXPECT_EQ(model.dragRows(5, 0), 0);
}

TEST(ScrollListModel, SelectionReadsAndRangeSteps)
{
    ScrollListModel model = withLines(10);
    EXPECT_EQ(model.SelectionStart(), 9); // nothing stored: the current line
    EXPECT_EQ(model.SelectionEnd(), 9);
    EXPECT_TRUE(model.setSelectionStart(-1)); // the stored default changes nothing
    EXPECT_FALSE(model.isSelected(9));
    EXPECT_FALSE(model.setSelectionEnd(10));

    // Shift+Up twice from line 9: the step runs before each move.
    EXPECT_TRUE(model.rangeSelectionStep(true));
    model.setItemIndex(8);
    EXPECT_TRUE(model.rangeSelectionStep(true));
    model.setItemIndex(7);
    // The first step anchors the start at 9. While Shift is held, the end trails one move behind
    // the current line, so it reads 8 with 7 current.
    EXPECT_EQ(model.SelectionStart(), 9);
    EXPECT_EQ(model.SelectionEnd(), 8);
    // Releasing Shift ends the range at the current line.
    EXPECT_FALSE(model.rangeSelectionStep(false));
    EXPECT_EQ(model.SelectionEnd(), 7);
    EXPECT_TRUE(model.isSelected(7));
    EXPECT_TRUE(model.isSelected(9));
    EXPECT_FALSE(model.isSelected(6));

    model.ClearSelection();
    EXPECT_EQ(model.SelectionStart(), 0);
    EXPECT_EQ(model.SelectionEnd(), 0);
    EXPECT_FALSE(model.isSelected(0));
}
