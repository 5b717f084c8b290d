/*
 * Checks how ProgressBar paints by rendering it into an image and reading pixels back, then checks
 * its range rules, shown text and repaint timing. setUpBar picks colours that never coincide, so
 * any pixel tells run, background or border apart. fillBoundary scans the middle row from the
 * right, past background and border pixels, to find where the run ends.
 */
#include "PaintedTestSupport.h"

#include "widgets/ProgressBar.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr ColorValue Back = clBlue;
constexpr ColorValue Border = clFuchsia;

// A bar in colours that never meet: a red-to-lime run, a blue rest and a fuchsia border.
void setUpBar(ProgressBar &bar, int width, int height = 18)
{
    bar.resize(width, height);
    bar.setColorStart(clRed);
    bar.setColorEnd(clLime);
    bar.setColorBack(Back);
    bar.setColorBorder(Border);
    // With 0 steps no separators are drawn, unless a test sets steps.
    bar.setSteps(0);
}

// Where the run ends in the middle row: from there on only the background and separators show.
int fillBoundary(const QImage &image)
{
    const int y = image.height() / 2;
    int x = image.width();
    // Walks left from the right edge over background and border; stopping at 1 keeps column 0, the
    // border, out, so an empty bar gives 1. A bar 200 wide and half full stops at 100.
    while (x > 1 && (pixelAt(image, x - 1, y) == Back || pixelAt(image, x - 1, y) == Border))
        --x;
    return x;
}

} // namespace

TEST(Progressbar, FillBoundary)
{
    struct Case
    {
        double min, max, position;
        int steps, width, boundary;
    };
    const Case cases[] = {
        {0, 100, 50, 0, 200, 100},                        // columns 0..99 run, 100..199 background
        {50, 100, 75, 0, 200, 100},                       // half full
        {0, 100, 33, 40, 150, 49},                        // 13 of 40 steps: 150 * 13 / 40 = 48.75, a separator at 49
        {0, 100, 100, 0, 150, 150}, {0, 0, 0, 0, 150, 1}, // Max = Min: an empty bar (column 0 is the border)
    };
    for (const Case &c : cases) {
        ProgressBar bar;
        setUpBar(bar, c.width);
        bar.setSteps(c.steps);
        bar.setMin(c.min);
        bar.setMax(c.max);
        bar.setPosition(c.position);
        const QImage image = renderComponent(bar);
        EXPECT_EQ(fillBoundary(image), c.boundary) << c.min << ".." << c.max << " at " << c.position;
        // A boundary inside the bar must have run colour just left of it, checked in row 9, the
        // middle of the 18-pixel height.
        if (c.boundary > 1 && c.boundary < c.width) {
            EXPECT_NE(pixelAt(image, c.boundary - 1, 9), Back);
        }
    }
}

TEST(Progressbar, StepSeparatorsAtRoundedPositions)
{
    ProgressBar bar;
    setUpBar(bar, 150);
    bar.setSteps(40);
    bar.setPosition(33);
    const QImage image = renderComponent(bar);

    int separators = 0;
    for (int x = 1; x < 150; ++x)
        separators += pixelAt(image, x, 9) == Border ? 1 : 0;
    // 40 steps give 39 separators, in the run and the background alike.
    EXPECT_EQ(separators, 39);
    // 150 / 40 * g: 7.5 goes to 8, 22.5 to 22, 37.5 to 38.
    for (int x : {8, 22, 38, 146}) {
        EXPECT_EQ(pixelAt(image, x, 9), Border) << x;
        EXPECT_EQ(pixelAt(image, x, 16), Border) << x;
        EXPECT_NE(pixelAt(image, x, 17), Border) << "a separator leaves out its end point, row 17";
    }
    EXPECT_NE(pixelAt(image, 7, 9), Border);
    EXPECT_NE(pixelAt(image, 23, 9), Border);
}

TEST(Progressbar, BorderRectangleReachesPastTheBar)
{
    // The rectangle (0, 0)-(W + 1, H + 1): only its top and left sides fall inside the bar.
    ProgressBar bar;
    setUpBar(bar, 60, 10);
    bar.setPosition(100);
    const QImage image = renderComponent(bar);
    for (int x = 0; x < 60; ++x) {
        EXPECT_EQ(pixelAt(image, x, 0), Border) << x;
        if (x > 0) {
            EXPECT_NE(pixelAt(image, x, 9), Border) << x;
        }
    }
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(pixelAt(image, 0, y), Border) << y;
        if (y > 0) {
            EXPECT_NE(pixelAt(image, 59, y), Border) << y;
        }
    }
    EXPECT_EQ(pixelAt(image, 59, 5), rgbColor(4, 251, 0)) << "the last column is one step short of ColorEnd";

    bar.setBorderWidth(0);
    // With border width 0, the top-left pixel is no longer painted in the border colour.
    EXPECT_NE(pixelAt(renderComponent(bar), 0, 0), Border);
}

TEST(Progressbar, VerticalBarGrowsFromTheBottom)
{
    ProgressBar bar;
    setUpBar(bar, 20, 100);
    bar.setVertical(true);
    bar.setPosition(25);
    const QImage image = renderComponent(bar);
    // The run covers rows 75 to 99, a quarter of the 100-pixel height, starting at the bottom.
    EXPECT_EQ(pixelAt(image, 10, 74), Back);
    EXPECT_NE(pixelAt(image, 10, 75), Back);
    EXPECT_EQ(pixelAt(image, 10, 99), rgbColor(252, 3, 0)) << "ColorStart at the bottom, one step short";
}

TEST(Progressbar, RangeWritesKeepMinPositionMax)
{
    ProgressBar bar;
    EXPECT_EQ(bar.Position(), 66);
    bar.setPosition(150);
    EXPECT_EQ(bar.Position(), 100);
    bar.setMax(10);
    // Lowering the maximum below the position pulls the position down to 10.
    EXPECT_EQ(bar.Position(), 10);
    bar.setMin(20);
    // A minimum above the maximum pushes the maximum up to 20, and the position with it.
    EXPECT_EQ(bar.Max(), 20);
    EXPECT_EQ(bar.Position(), 20);
    bar.setMax(5);
    // A maximum below the minimum pulls the minimum down to 5.
    EXPECT_EQ(bar.Min(), 5);
    EXPECT_EQ(bar.Position(), 5);
    bar.setPosition(-3);
    EXPECT_EQ(bar.Position(), 5);
}

TEST(Progressbar, TextIsTheValueOrTheCaption)
{
    ProgressBar bar;
    bar.setCaption(QStringLiteral("archiving files"));
    EXPECT_EQ(bar.shownText(), QStringLiteral("archiving files"));
    bar.setValueAsText(true);
    // Value mode shows the position with two decimals, a comma and a percent sign.
    EXPECT_EQ(bar.shownText(), QStringLiteral("66,00%"));
    bar.setPosition(12.345);
    bar.setAddToText(QStringLiteral(" pct"));
    // 12.345 shows as 12,35, and the added text takes the place of the percent sign.
    EXPECT_EQ(bar.shownText(), QStringLiteral("12,35 pct"));
}

TEST(Progressbar, PositionPaintsAtOnceOtherWritesLater)
{
    ProgressBar bar;
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // Pending paints are handled before counting starts, so the counter sees only the writes
    // below.
    QCoreApplication::processEvents();
    PaintCounter paints(&bar);

    bar.setPosition(40);
    EXPECT_EQ(paints.count, 1) << "painted before the writer returned";

    // Other writers only schedule a paint, which happens at the next event processing.
    bar.setColorBack(clBlack);
    EXPECT_EQ(paints.count, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.count, 2);

    bar.setColorBack(clBlack);
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.count, 2) << "the same value does not repaint";
}
