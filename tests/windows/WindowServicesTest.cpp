/*
 * Tests the window services: how message boxes convert and show texts, how stored window bounds
 * are fitted onto the available screens, and how window geometry is read from and written back to
 * the settings file. The file-based cases use a fresh temporary folder for each test. They compare
 * the file's bytes before and after to show when nothing was written.
 */
#include "settings/IniFile.h"
#include "settings/SettingsModel.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"
#include "windows/MessageBoxHost.h"
#include "windows/WindowGeometryKeeper.h"

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

// Lets GoogleTest print rectangles (found by argument lookup in the global namespace).
static void PrintTo(const QRect &r, std::ostream *os)
{
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

namespace {

// Each lone CR and each CR LF pair becomes one LF, and existing LFs stay. The third case therefore
// gives two breaks between the words and keeps the trailing one.
TEST(MessageBoxHost, LineEndsBecomeLineBreaks)
{
    const struct
    {
        QString text;
        QString shown;
    } cases[] = {
        {QStringLiteral("one\rtwo"), QStringLiteral("one\ntwo")},
        {QStringLiteral("one\r\ntwo"), QStringLiteral("one\ntwo")},
        {QStringLiteral("one\r\rtwo\n"), QStringLiteral("one\n\ntwo\n")},
        {QStringLiteral("plain"), QStringLiteral("plain")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(messageBoxText(c.text), c.shown);
}

// Markup and links must appear literally: the box uses plain text, and only the CR is changed. The
// error kind gives a critical icon, a single Ok button and the program's name as its title.
TEST(MessageBoxHost, TextsFromOutsideAreNeverRichText)
{
    const QString fromOutside = QStringLiteral("<b>Notes</b>\r<a href=\"file:///etc\">/data/<img src=x></a>");
    const auto box = makeMessageBox(MessageHost::Kind::Error, fromOutside, nullptr);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), QStringLiteral("<b>Notes</b>\n<a href=\"file:///etc\">/data/<img src=x></a>"));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Quillstow"));

    // Question boxes also get plain text, with Yes and No buttons.
    const auto question = makeQuestionBox(QStringLiteral("Delete <i>all</i>?"), nullptr);
    EXPECT_EQ(question->textFormat(), Qt::PlainText);
    EXPECT_EQ(question->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(question->icon(), QMessageBox::Question);
}

// The expected values show the fitting rules. A 640 x 400 box at 1000,800 overflows the 1280 x 900
// screen, so it moves to 1280-640=640 and 900-400=500. Oversized bounds shrink to the screen. At x
// 1200 the box lies 560 pixels on the right screen against 80 on the first, so it moves to x 1280.
// An axis that already fits is kept, as y 100 is when the second screen is gone.
TEST(WindowGeometry, StoredBoundsAreBroughtOnScreen)
{
    const QRect screen(0, 0, 1280, 900);
    const QRect right(1280, 0, 1920, 1080);
    const struct
    {
        const char *what;
        QRect stored;
        QList<QRect> screens;
        QRect applied;
    } cases[] = {
        {"on screen", {100, 50, 640, 400}, {screen}, {100, 50, 640, 400}},
        {"negative left and top", {-40, -10, 640, 400}, {screen}, {0, 0, 640, 400}},
        {"past the right and bottom edge", {1000, 800, 640, 400}, {screen}, {640, 500, 640, 400}},
        {"far off every screen", {30000, 30000, 640, 400}, {screen}, {640, 500, 640, 400}},
        {"larger than the screen", {10, 10, 5000, 4000}, {screen}, {0, 0, 1280, 900}},
        {"on the second screen", {1500, 100, 640, 400}, {screen, right}, {1500, 100, 640, 400}},
        {"mostly on the second screen", {1200, 100, 640, 400}, {screen, right}, {1280, 100, 640, 400}},
        {"second screen gone", {1500, 100, 640, 400}, {screen}, {640, 100, 640, 400}},
        {"screen not at the origin", {0, 0, 300, 200}, {{50, 30, 1000, 700}}, {50, 30, 300, 200}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fitOnScreens(c.stored, c.screens), c.applied) << c.what;
}

// Gives each test its own temporary folder; contents() returns empty bytes when the file cannot be
// opened.
class WindowGeometryFile : public ::testing::Test
{
protected:
    QString file() const { return dir.filePath(QStringLiteral("Quillstow.ini")); }
    QByteArray contents() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempDir dir;
};

// The stored bounds differ from the designed ones passed in, so equal bounds after showing prove
// the stored ones were applied. Writing them back must leave the file's bytes identical.
TEST_F(WindowGeometryFile, WhatIsAppliedIsWrittenBackUnchanged)
{
    SettingsModel settings(file());
    ASSERT_TRUE(settings.writeGeometry(WindowGeometry::ChangesWindow, {120, 80, 600, 330}));
    const QByteArray before = contents();

    QWidget window;
    readWindowGeometry(window, settings, WindowGeometry::ChangesWindow, {0, 0, 584, 323});
    window.show();
    EXPECT_EQ(storedBoundsOf(window), QRect(120, 80, 600, 330));
    EXPECT_TRUE(writeWindowGeometry(window, settings, WindowGeometry::ChangesWindow));
    EXPECT_EQ(contents(), before);
}

TEST_F(WindowGeometryFile, MissingKeysGiveTheDesignedBounds)
{
    SettingsModel settings(file());
    QWidget window;
    readWindowGeometry(window, settings, WindowGeometry::SelectBackupWindow, {0, 0, 619, 213});
    EXPECT_EQ(storedBoundsOf(window), QRect(0, 0, 619, 213));
}

// A maximised window's bounds are not stored: the write reports false, and the earlier keys stay
// as they were.
TEST_F(WindowGeometryFile, AMaximisedWindowLeavesItsKeys)
{
    SettingsModel settings(file());
    ASSERT_TRUE(settings.writeGeometry(WindowGeometry::SelectBackupWindow, {10, 20, 619, 213}));
    const QByteArray before = contents();

    QWidget window;
    readWindowGeometry(window, settings, WindowGeometry::SelectBackupWindow, {0, 0, 619, 213});
    window.showMaximized();
    ASSERT_TRUE(window.isMaximized());
    EXPECT_FALSE(writeWindowGeometry(window, settings, WindowGeometry::SelectBackupWindow));
    EXPECT_EQ(contents(), before);
}

} // namespace
