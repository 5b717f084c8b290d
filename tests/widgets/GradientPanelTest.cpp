/*
 * Tests the gradient panel's defaults, how it paints its gradient and its resize grip, and how
 * mouse drags move or resize it. The local drag helper sends a press, a single move and a release
 * straight to the widget, so each drag is exactly one move step. Painting checks render the panel
 * offscreen through the shared test support and read single pixels. The auto-hide test passes
 * cursor positions to autoHideTick directly.
 */
#include "PaintedTestSupport.h"

#include "widgets/GradientPanel.h"

#include <QMouseEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Sends a press, one move by the given offset and a release, each with a local and a matching
// global position; the move reports LeftButton as held, so the widget sees a drag, and the release
// reports no buttons still down.
void drag(QWidget &widget, QPoint from, QPoint by)
{
    const QPointF start(from);
    const QPointF globalStart = widget.mapToGlobal(start);
    QMouseEvent press(QEvent::MouseButtonPress, start, globalStart, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QMouseEvent move(QEvent::MouseMove, start + QPointF(by), globalStart + QPointF(by), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, start + QPointF(by), globalStart + QPointF(by), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &release);
}

} // namespace

TEST(Gradient, DefaultsAndPainting)
{
    FixedPalette palette;
    GradientPanel panel;
    EXPECT_EQ(panel.size(), QSize(125, 125));
    EXPECT_EQ(panel.colorStart(), clBtnFace);
    EXPECT_EQ(panel.gradientStyle(), GradientStyle::gsHorCenter);

    // A 40 by 10 panel keeps pixel positions easy to trace; with start and end both clWindow the
    // whole image must come out white, so a stray gradient step would show in a corner.
    panel.resize(40, 10);
    panel.setColorStart(clWindow);
    // Color() reports the start colour just set.
    EXPECT_EQ(panel.Color(), clWindow);
    panel.setColorEnd(clWindow);
    QImage image = renderComponent(panel);
    EXPECT_EQ(pixelAt(image, 0, 0), clWhite);
    EXPECT_EQ(pixelAt(image, 39, 9), clWhite);

    panel.setColorEnd(clBlack);
    panel.setGradientStyle(GradientStyle::gsHorizontal);
    image = renderComponent(panel);
    // At x = 0 the horizontal gradient is still the pure start colour.
    EXPECT_EQ(pixelAt(image, 0, 5), clWhite);
    EXPECT_EQ(pixelAt(image, 20, 5), rgbColor(128, 128, 128)); // 255 - 127.5, halves to even

    // The grip: two lines in the inverted start colour, r = 5: (40 - 13, 10)-(40, -3) and (40 - 9, 10)-(40, 1).
    panel.setSizeable(true);
    image = renderComponent(panel);
    // Both pixels lie on the two grip lines described above, near the bottom-right corner; x = 20
    // on the bottom row is well left of them.
    EXPECT_EQ(pixelAt(image, 37, 0), clBlack);
    EXPECT_EQ(pixelAt(image, 32, 9), clBlack);
    EXPECT_NE(pixelAt(image, 20, 9), clBlack);
}

TEST(Gradient, UserMovesAPanelThatNoLayoutPlaces)
{
    QWidget window;
    window.resize(400, 300);
    // Placed only by setGeometry, with no layout, the panel is free to move: a drag of (30, -20)
    // from (10, 200) ends at (40, 180) and fires onMove once.
    auto *loose = new GradientPanel(&window);
    loose->setGeometry(10, 200, 100, 17);
    int moves = 0;
    QObject::connect(loose, &GradientPanel::onMove, loose, [&] { ++moves; });
    drag(*loose, QPoint(5, 5), QPoint(30, -20));
    EXPECT_EQ(loose->pos(), QPoint(40, 180));
    EXPECT_EQ(moves, 1);

    QWidget framed;
    auto *layout = new QVBoxLayout(&framed);
    // Inside a layout the panel counts as aligned, and the same kind of drag must leave it where
    // the layout put it.
    auto *titleBar = new GradientPanel;
    layout->addWidget(titleBar);
    framed.resize(200, 150);
    const QPoint before = titleBar->pos();
    ASSERT_TRUE(titleBar->isAligned());
    drag(*titleBar, QPoint(5, 5), QPoint(30, 20));
    EXPECT_EQ(titleBar->pos(), before);
}

TEST(Gradient, SizeableCornerResizes)
{
    QWidget window;
    window.resize(400, 300);
    auto *panel = new GradientPanel(&window);
    panel->setGeometry(10, 10, 100, 60);
    panel->setSizeable(true);
    int sizes = 0;
    QObject::connect(panel, &GradientPanel::onSize, panel, [&] { ++sizes; });
    // For a 100 by 60 panel the grip ends on the last pixel, (99, 59); dragging from its centre by
    // (25, 15) grows the size to 125 by 75 while the top-left corner stays put.
    const QRect grip = panel->sizeGripArea();
    ASSERT_EQ(grip.bottomRight(), QPoint(99, 59));
    drag(*panel, grip.center(), QPoint(25, 15));
    EXPECT_EQ(panel->size(), QSize(125, 75));
    EXPECT_EQ(panel->pos(), QPoint(10, 10));
    EXPECT_EQ(sizes, 1);
}

TEST(Gradient, AutoHideFollowsTheCursor)
{
    QWidget window;
    window.resize(300, 200);
    auto *panel = new GradientPanel(&window);
    panel->setGeometry(50, 50, 100, 40);
    panel->setAutoHide(true);
    const QPoint origin = panel->mapToGlobal(QPoint(0, 0));
    // autoHideTick takes a global cursor position: (50, 20) inside the 100 by 40 panel keeps it
    // shown, the top-left corner itself hides it, and one pixel further in shows it again.
    panel->autoHideTick(origin + QPoint(50, 20));
    EXPECT_TRUE(panel->isVisibleTo(&window));
    panel->autoHideTick(origin); // on the edge: not strictly inside
    EXPECT_FALSE(panel->isVisibleTo(&window));
    panel->autoHideTick(origin + QPoint(1, 1));
    EXPECT_TRUE(panel->isVisibleTo(&window));
}
