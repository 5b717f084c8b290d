/*
 * Drives a tray icon tied to a shown window: the tip it shows, the icon it falls back to, how
 * often a changed tip is sent, and how minimising, restoring and hiding the title act on the
 * window. Before each test the fixture gives the window a title and sets a blue application icon,
 * and it clears the icon again afterwards. TrayWithArea reports a notification area, so the hiding
 * path can run.
 */
#include "support/QStringPrinter.h"
#include "widgets/TrayIcon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QIcon solidIcon(Qt::GlobalColor color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// Reads the middle pixel of the 16-pixel form, which is enough to tell the solid test colours
// apart.
QRgb centreOf(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage().pixel(8, 8);
}

// Runs several rounds of event processing, so events posted while earlier ones are handled are
// delivered too, such as the hide that follows a minimise.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A desktop with a notification area, which the offscreen platform lacks.
class TrayWithArea final : public TrayIcon
{
public:
    using TrayIcon::TrayIcon;
    bool trayAvailable() const override { return true; }
};

class TrayIconTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QApplication::setWindowIcon(solidIcon(Qt::blue));
        window.setWindowTitle(QStringLiteral("Quillstow"));
        window.show();
    }
    void TearDown() override { QApplication::setWindowIcon(QIcon()); }

    QWidget window;
};

TEST_F(TrayIconTest, TheTipIsCutTo127Characters)
{
    TrayIcon tray(&window);
    tray.setVisible(true);
    tray.setHint(QString(200, u'x'));
    // Hint keeps all 200 characters; only the tip that is shown is cut, to the first 127.
    EXPECT_EQ(tray.shownTip(), QString(127, u'x'));
    EXPECT_EQ(tray.Hint(), QString(200, u'x'));
}

TEST_F(TrayIconTest, AnEmptyIconShowsTheApplicationIcon)
{
    TrayIcon tray(&window);
    // With no icon set, the shown icon is the blue application icon from SetUp.
    EXPECT_EQ(centreOf(tray.shownIcon()), QColor(Qt::blue).rgb());
    tray.setIcon(solidIcon(Qt::red));
    EXPECT_EQ(centreOf(tray.shownIcon()), QColor(Qt::red).rgb());
}

TEST_F(TrayIconTest, ANewTipIsSentAfterTheOldOneIsTakenAwayAndTheSameTipNotAgain)
{
    TrayIcon tray(&window);
    tray.setVisible(true);
    tray.setHint(QStringLiteral("first"));
    const int before = tray.updateCount();
    tray.setHint(QStringLiteral("second"));
    // One change of tip counts two updates: one that takes the old tip away and one that sends the
    // new one.
    EXPECT_EQ(tray.updateCount() - before, 2);
    EXPECT_EQ(tray.shownTip(), QStringLiteral("second"));
    // The same tip again is not sent.
    tray.setHint(QStringLiteral("second"));
    EXPECT_EQ(tray.updateCount() - before, 2);
}

TEST_F(TrayIconTest, WithoutANotificationAreaMinimisingHidesNothing)
{
    TrayIcon tray(&window);
    // The plain TrayIcon finds no notification area on the test platform, so minimising must leave
    // the window shown.
    ASSERT_FALSE(tray.trayAvailable());
    tray.Minimize();
    settle();
    EXPECT_TRUE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(tray.IsHidden());
}

TEST_F(TrayIconTest, MinimisingHidesTheWindowAndKeepsTheIconRestoringBringsItBack)
{
    TrayWithArea tray(&window);
    int hides = 0;
    int shows = 0;
    QObject::connect(&tray, &TrayIcon::onHide, &tray, [&] { ++hides; });
    QObject::connect(&tray, &TrayIcon::onShow, &tray, [&] { ++shows; });

    window.showMinimized(); // the user minimises the window
    settle();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(tray.IsHidden());
    EXPECT_TRUE(tray.Visible());
    EXPECT_EQ(hides, 1);

    tray.Restore();
    settle();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
    EXPECT_FALSE(tray.IsHidden());
    EXPECT_FALSE(tray.Visible()); // autoHideIcon
    EXPECT_EQ(shows, 1);

    // Restoring a window that is not hidden changes nothing.
    tray.Restore();
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(tray.Visible());
}

TEST_F(TrayIconTest, HideTitleGivesTheTitleBackAndKeepsTheFirstSavedOne)
{
    TrayWithArea tray(&window);
    tray.setHideTitle(true);
    // The second Hide keeps the title saved by the first, so Show brings back the original title
    // and not the one set in between.
    tray.Hide();
    EXPECT_TRUE(window.windowTitle().isEmpty());
    window.setWindowTitle(QStringLiteral("changed meanwhile"));
    tray.Hide();
    window.setWindowTitle(QString());
    tray.Show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quillstow"));
}

} // namespace
