// The settings window's "Logging" tab (the log view, "Clear Log File" and "Clear Log") and what the
// window keeps of itself: its bounds, brought back on screen, and the widths of the item columns.

#include "SettingsWindowFixture.h"

#include "settings/IniFile.h"
#include "widgets/ListBox.h"
#include "widgets/Memo.h"
#include "windows/WindowGeometryKeeper.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

namespace {

using Kind = MessageHost::Kind;
using Shown = RecordingMessageHost::Shown;

class LoggingTab : public SettingsWindowFixture
{
protected:
    // The tests rely on this path and writeLog's "data/Quillstow.log" naming the same file: after
    // a delete, QFileInfo::exists(logFile()) must turn false.
    QString logFile() const { return location.DataFolder + QStringLiteral("Quillstow.log"); }
    static QString noLogFileYet() { return QStringLiteral("There is no log file yet."); }
    // Reads the memo's plain text, so the "\r\n" line ends that writeLog puts in the file come
    // back as "\n" in every expectation below.
    QString view() const { return window->LogMemo->toPlainText(); }
    void writeLog(const QByteArray &text) const { dir.writeFile(QStringLiteral("data/Quillstow.log"), text); }
    // Triggers the ClearLog1 action directly rather than through the right-click menu, so no menu
    // has to be opened.
    void clearLog() { drive::find<QAction>(*window, QStringLiteral("ClearLog1"))->trigger(); }
};

// The view is filled from the file when the window is shown, not kept live: a file written while
// the window is open stays unseen until the next showing.
TEST_F(LoggingTab, TheViewShowsTheLogFileAsItIsAtEveryShowing)
{
    openWindow();
    // Logging is off by default: there is no file, and the view says why.
    EXPECT_EQ(view(), QStringLiteral("There is no log file yet: \"Save log messages to File\" is off."));
    EXPECT_EQ(window->LogMemo->toolTip(), QStringLiteral("Right click to open log options menu"));
    // The context menu holds exactly two actions, in this order, with "Cancel" last.
    const QList<QAction *> menu = window->LogMenu->actions();
    ASSERT_EQ(menu.size(), 2);
    EXPECT_EQ(menu[0]->text(), QStringLiteral("Clear Log"));
    EXPECT_EQ(menu[1]->text(), QStringLiteral("Cancel"));

    // Not refreshed while open; read again when shown again.
    writeLog("10 Mar 2026 12:00:00> Quillstow Started.\r\n10 Mar 2026 12:00:01> second\r\n");
    // The file now exists, but the view still shows the earlier note because nothing reads the
    // file until the next show.
    EXPECT_EQ(view(), QStringLiteral("There is no log file yet: \"Save log messages to File\" is off."));
    // Hiding and showing again is what makes the window read the file anew.
    window->hide();
    window->show();
    EXPECT_EQ(view(), QStringLiteral("10 Mar 2026 12:00:00> Quillstow Started.\n10 Mar 2026 12:00:01> second\n"));
}

// Missing file gives a warning, a deleted file gives an information message and resets the view,
// and a path that cannot be deleted gives an error and leaves the view as it was.
TEST_F(LoggingTab, ClearLogFileHasThreeOutcomes)
{
    openWindow();
    // Logging is off and nothing has been written, so the first click finds no file.
    drive::click(*window, QStringLiteral("button_clear_log"));
    EXPECT_EQ(desktop.messages.shown, (QList<Shown>{{Kind::Warning, QStringLiteral("Log file does not exist.")}}));

    writeLog("line\r\n");
    window->hide();
    window->show();
    ASSERT_EQ(view(), QStringLiteral("line\n"));
    // Clearing the recorded messages lets the next comparison see only the message from this
    // click.
    desktop.messages.shown.clear();
    drive::click(*window, QStringLiteral("button_clear_log"));
    EXPECT_EQ(desktop.messages.shown, (QList<Shown>{{Kind::Information, QStringLiteral("Log file deleted.")}}));
    EXPECT_FALSE(QFileInfo::exists(logFile()));
    // After a delete the view shows the shorter note, without the part about "Save log messages to
    // File" that the first showing had.
    EXPECT_EQ(view(), noLogFileYet());

    // A non-empty folder of that name cannot be deleted as a file; the view keeps its text.
    dir.writeFile(QStringLiteral("data/Quillstow.log/keep"), "x");
    desktop.messages.shown.clear();
    drive::click(*window, QStringLiteral("button_clear_log"));
    EXPECT_EQ(desktop.messages.shown, (QList<Shown>{{Kind::Error, QStringLiteral("Failed to delete log file.")}}));
    EXPECT_EQ(view(), noLogFileYet());
}

// Unlike "Clear Log File", "Clear Log" moves the file to the trash, keeps the view's text and
// shows no message when it succeeds.
TEST_F(LoggingTab, ClearLogMovesTheFileToTheTrashAndSaysTheBookIsEmptyWhenThereIsNone)
{
    // Kept so the variable can be restored at the end; isNull tells an unset variable apart from
    // one set to an empty value.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // Points the freedesktop trash, which lives under $XDG_DATA_HOME/Trash, into the test folder
    // so the moved file can be read back.
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("share")).toUtf8());
    writeLog("line\r\n");
    openWindow();

    clearLog();
    EXPECT_FALSE(QFileInfo::exists(logFile()));
    // The trashed copy keeps the file's bytes, "\r\n" included.
    EXPECT_EQ(readWholeFile(dir.filePath(QStringLiteral("share/Trash/files/Quillstow.log"))), QByteArray("line\r\n"));
    EXPECT_EQ(view(), QStringLiteral("line\n")); // the view keeps its text
    EXPECT_TRUE(desktop.messages.shown.isEmpty());

    // With no file left, the view is replaced by "Log book empty." instead of showing an error.
    clearLog();
    EXPECT_EQ(view(), QStringLiteral("Log book empty."));

    dir.makeDir(QStringLiteral("data/Quillstow.log"));
    clearLog();
    // The list holds only this error, which also shows that the empty case before it showed no
    // message at all.
    EXPECT_EQ(desktop.messages.shown, (QList<Shown>{{Kind::Error, QStringLiteral("Failed to delete log book file.")}}));

    // No ASSERT follows the change, so this restore always runs, even when an expectation above
    // fails.
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

class SettingsGeometry : public SettingsWindowFixture
{
};

TEST_F(SettingsGeometry, SavedBoundsOffTheScreenEdgeOpenMovedBackWithTheirSize)
{
    // The first available screen area is taken as the one that the saved bounds below must be
    // brought back onto.
    const QRect screen = availableScreenAreas().first();
    const QSize size(700, 420);
    // With the left edge at right - 100 and the top at bottom - 50, most of the 700 x 420 window
    // would lie past the screen's bottom-right corner.
    ASSERT_TRUE(settings->writeGeometry(WindowGeometry::SettingsWindow,
                                        {screen.right() - 100, screen.bottom() - 50, size.width(), size.height()}));
    openWindow();
    // The whole window comes back, its frame too, once it shows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().bottomRight() == screen.bottomRight(); }));
    // Only the position changes; the saved 700 x 420 size is kept.
    EXPECT_EQ(window->size(), size);

    // Destroying the window makes the next openWindow build a new one, which reads the bounds just
    // written.
    window.reset();
    ASSERT_TRUE(settings->writeGeometry(WindowGeometry::SettingsWindow, {-40, -30, size.width(), size.height()}));
    openWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().topLeft() == screen.topLeft(); }));
    // The bounds the window would store join the frame's top-left corner with the inner size: here
    // the screen's top-left and 700 x 420.
    EXPECT_EQ(storedBoundsOf(*window), QRect(screen.topLeft(), size));
}

TEST_F(SettingsGeometry, ColumnWidthsFollowTheHeaderAndAreKeptAtExitUnlessMaximised)
{
    // Only the width of section 2 is stored before opening; the other sections start at the
    // window's own widths, such as 170 for section 0.
    IniFile(settingsFile()).writeInteger(QStringLiteral("settings"), QStringLiteral("hc1s2"), 90);
    openWindow();
    EXPECT_EQ(window->ItemListHeader->sectionSize(0), 170);
    EXPECT_EQ(window->ItemListHeader->sectionSize(2), 90);
    // The header and the item list agree on each column's width from the start.
    EXPECT_EQ(window->ItemList->getColWidth(2), 90);

    // A drag on the header resizes the list's column.
    window->ItemListHeader->resizeSection(1, 230);
    EXPECT_EQ(window->ItemList->getColWidth(1), 230);
    // Changes the bounds so that the geometry written at exit can be told apart from the opening
    // one.
    window->resize(640, 380);
    const QRect bounds = storedBoundsOf(*window);
    window->writeKeysAtExit();
    // Five widths are kept although the header has six sections: 170 and 90 as loaded, 230 from
    // the resize, 75 and 125 from the window.
    EXPECT_EQ(settings->readColumnWidths(), (QList<int>{170, 230, 90, 75, 125}));
    // "Last success" is no column of the item lines: its width is not kept.
    EXPECT_FALSE(readWholeFile(settingsFile()).contains("hc1s5"));
    EXPECT_EQ(settings->readGeometry(WindowGeometry::SettingsWindow, {}), bounds);

    // Snapshot of the file, to prove that an exit while maximised writes nothing, not even the new
    // width of 50 for section 0.
    const QByteArray before = readWholeFile(settingsFile());
    window->ItemListHeader->resizeSection(0, 50);
    window->showMaximized();
    // Lets the maximise take effect before the exit keys are written.
    drive::settle();
    window->writeKeysAtExit();
    EXPECT_EQ(readWholeFile(settingsFile()), before);
}

// At the opening size and again at the minimum size, each visible control on each page must lie
// inside its page, so the scroll area can reach it.
TEST_F(SettingsGeometry, EveryControlOfEveryPageCanBeScrolledTo)
{
    openWindow();
    for (const QSize size : {window->size(), window->minimumSize()}) {
        window->resize(size);
        for (int i = 0; i < window->Pages->count(); ++i) {
            window->Pages->setCurrentIndex(i);
            drive::settle();
            // Each page is expected to be a QScrollArea, whose inner widget holds the controls.
            const auto *scroller = qobject_cast<QScrollArea *>(window->Pages->widget(i));
            ASSERT_NE(scroller, nullptr);
            const QWidget *page = scroller->widget();
            for (const QWidget *control : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                // Hidden controls have no layout place and are skipped.
                if (!control->isVisibleTo(page))
                    continue;
                SCOPED_TRACE(window->Pages->tabText(i).toStdString() + ": " + control->objectName().toStdString());
                // On failure the trace names the tab and the control, and the message adds its top
                // edge.
                EXPECT_TRUE(page->rect().contains(control->geometry())) << control->geometry().y();
            }
        }
    }
}

// Pins the designed title, the 687 x 362 opening size, the five tabs with the first one current,
// and the six header sections.
TEST_F(SettingsGeometry, TheWindowIsTheDesignedSettingsWindow)
{
    openWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(window->size(), QSize(687, 362));
    const QStringList tabs{QStringLiteral("General Settings"), QStringLiteral("File Filtering"),
                           QStringLiteral("After Backup"), QStringLiteral("Logging"),
                           QStringLiteral("Miscellaneous Settings")};
    QStringList shown;
    for (int i = 0; i < window->Pages->count(); ++i)
        shown.append(window->Pages->tabText(i));
    EXPECT_EQ(shown, tabs);
    EXPECT_EQ(window->Pages->currentIndex(), 0);
    QStringList sections;
    for (int i = 0; i < window->ItemListHeader->count(); ++i)
        sections.append(window->ItemListHeader->model()->headerData(i, Qt::Horizontal).toString());
    EXPECT_EQ(sections,
              (QStringList{QStringLiteral("Source"), QStringLiteral("Target"), QStringLiteral("Type"),
                           QStringLiteral("Interval"), QStringLiteral("Last Backup"), QStringLiteral("Last success")}));
}

} // namespace
