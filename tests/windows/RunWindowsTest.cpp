/*
 * Drives the program's run-related windows through the fixture and checks what they show and do.
 * The Preview cases give one item a backup that holds an up-to-date copy and a file no longer in
 * the source, then start a run and answer the changes window from a Poller callback. The
 * SelectBackup cases open the select window from the main window and start, cancel or hide it. The
 * CutOff cases size windows and sample tooltip texts to check that no text stays cut off. Every
 * case seeds settings and files before startProgram, so the program starts with them already in
 * place.
 */
#include "DesktopFixture.h"

#include "platform/FileRoutines.h"
#include "engine/ChangesPreview.h"
#include "widgets/ScrollList.h"
#include "widgets/GradientButton.h"
#include "widgets/Label.h"
#include "widgets/ListBox.h"
#include "widgets/Memo.h"
#include "widgets/ProgressBar.h"
#include "windows/MainWindow.h"
#include "windows/ChangesWindow.h"
#include "windows/SelectBackupWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QScreen>

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Kind = MessageHost::Kind;

// With showchanged set, the tests expect a run of this item to show the changes window before
// anything is copied or deleted.
class Preview : public DesktopFixture
{
protected:
    void SetUp() override
    {
        // The source gets same.txt and new.txt; only same.txt is given a backup copy below, so
        // new.txt is the one file the preview lists to copy.
        addItem(QStringLiteral("docs"), QStringLiteral("Manual"), QStringLiteral("0:00:00"), 1,
                {QStringLiteral("same.txt"), QStringLiteral("new.txt")});
        seed.options.showchanged = true;
        saveSettings();
        // Creates the item's backup folder by taking the parent of a path inside it; the file x
        // itself is never written.
        QDir().mkpath(QFileInfo(backupOf(QStringLiteral("docs"), QStringLiteral("x"))).path());
        const QString original = source(QStringLiteral("docs")) + QStringLiteral("/same.txt");
        const QString copy = backupOf(QStringLiteral("docs"), QStringLiteral("same.txt"));
        ASSERT_TRUE(QFile::copy(original, copy));
        // An up-to-date copy has its original's time to the nanosecond, as a run leaves it.
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(original).constData(), &st), 0);
        // utimensat takes access time first and modification time second; passing the stat
        // timespecs keeps their nanoseconds, which a seconds-only time would drop.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0), 0);
        // gone.txt exists only in the backup, so the preview lists it for deletion and Continue
        // removes it.
        QFile gone(backupOf(QStringLiteral("docs"), QStringLiteral("gone.txt")));
        ASSERT_TRUE(gone.open(QIODevice::WriteOnly));
        gone.write("old");
        gone.close();
        // Started last, so the program loads the settings saved above.
        startProgram();
    }

    // Runs all items; when the preview shows, keeps its summary and text and presses the button.
    QStringList runAndAnswer(GradientButton *ChangesWindow::*button)
    {
        QStringList shown;
        ChangesWindow &changes = program->changesWindow();
        // The callback returns false until the changes window is visible, and records the texts
        // before clicking, since the tests read them after the window has been answered.
        Poller answer([&] {
            if (!changes.isVisible())
                return false;
            // The summary label text comes first and each memo line follows; a blank memo line
            // becomes an empty string, which the first test matches with QString().
            shown = QStringList{changes.SummaryLabel->text()} + changes.ChangesMemo->toPlainText().split(u'\n');
            (changes.*button)->Click();
            return true;
        });
        // The tests check the target right after this returns, so the run and the Poller's answer
        // during it finish inside this call; if the window never showed, shown stays empty.
        main().backupButtonClicked();
        return shown;
    }

    // Whether the run copied new.txt into the backup, and below, whether it left gone.txt there.
    bool newCopied() const { return QFileInfo::exists(backupOf(QStringLiteral("docs"), QStringLiteral("new.txt"))); }
    bool goneKept() const { return QFileInfo::exists(backupOf(QStringLiteral("docs"), QStringLiteral("gone.txt"))); }
};

TEST_F(Preview, ShowsTheNewAndTheDeletedFileAndContinueCopies)
{
    const QStringList shown = runAndAnswer(&ChangesWindow::ContinueButton);
    const QString newFile = source(QStringLiteral("docs")) + QStringLiteral("/new.txt");
    // The size part is built with sizeToText from new.txt's real size, so the expectation holds
    // whatever bytes addItem wrote.
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("1 file to copy (") + sizeToText(QFileInfo(newFile).size()) +
                               QStringLiteral("), 1 to delete from the backup, 0 folders to create"),
                           QStringLiteral("Files to copy:"),
                           QStringLiteral("File ") + newFile +
                               QStringLiteral(" does not exist on target (read time or size failed)"),
                           QString(), QStringLiteral("To delete from the backup:"),
                           QStringLiteral("File ") + backupOf(QStringLiteral("docs"), QStringLiteral("gone.txt")) +
                               QStringLiteral(" does not exist on source")}));
    // The summary stands above the lines, whole.
    const ChangesWindow &changes = program->changesWindow();
    // QRect::bottom() is the last row the label covers, so the memo may start on the very next row
    // but may not overlap the label.
    EXPECT_LE(changes.SummaryLabel->geometry().bottom(), changes.ChangesMemo->geometry().top());
    // A label narrower than its size hint would leave part of the summary unseen.
    EXPECT_GE(changes.SummaryLabel->width(), changes.SummaryLabel->sizeHint().width());
    EXPECT_EQ(program->changesWindow().windowTitle(), QStringLiteral("Change(s)"));
    EXPECT_TRUE(program->changesWindow().continueChosen());
    EXPECT_TRUE(newCopied());
    // Continue also carries out the deletion the preview listed.
    EXPECT_FALSE(goneKept());
}

TEST_F(Preview, CancelBackupLeavesTheTargetUntouched)
{
    runAndAnswer(&ChangesWindow::CancelBackupButton);
    EXPECT_FALSE(program->changesWindow().continueChosen());
    EXPECT_FALSE(newCopied());
    // Cancel Backup touches neither side: new.txt is not copied and gone.txt stays.
    EXPECT_TRUE(goneKept());
    EXPECT_TRUE(logTexts().contains(QStringLiteral("..Skipped backing up ") + source(QStringLiteral("docs")) +
                                    QStringLiteral(" from modified files view.")));
    // Only the start of the last line is fixed; what follows the parenthesis is not checked.
    EXPECT_TRUE(logTexts().last().startsWith(QStringLiteral("Backup cancelled ("))) << logTexts().last().toStdString();
}

// Adds no item itself: each case adds its own and then starts the program.
class SelectBackup : public DesktopFixture
{
protected:
    SelectBackupWindow &window() { return program->selectBackupWindow(); }
};

TEST_F(SelectBackup, NothingSelectedStartsNothing)
{
    addItem(QStringLiteral("docs"), QStringLiteral("Manual"), QStringLiteral("0:00:00"), 1);
    saveSettings();
    startProgram();
    main().selectButtonClicked();
    ASSERT_TRUE(window().isVisible());
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Select Backup"));
    // No row is selected in the list at this point.
    window().startSelectedClicked();
    // Exactly one message, an error, and nothing else shown.
    EXPECT_EQ(desktop.messages.shown,
              (QList<RecordingMessageHost::Shown>{{Kind::Error, QStringLiteral("Nothing selected.")}}));
    // No run was started, so the log holds no BACKUP STARTED line.
    EXPECT_TRUE(logTexts().filter(QStringLiteral("BACKUP STARTED")).isEmpty());
}

TEST_F(SelectBackup, GoesToTheTrayWithTheMainWindowAndComesBackWithIt)
{
    addItem(QStringLiteral("docs"), QStringLiteral("Manual"), QStringLiteral("0:00:00"), 1);
    saveSettings();
    startProgram();
    main().selectButtonClicked();
    ASSERT_TRUE(window().isVisible());

    main().hide(); // as the tray icon hides it
    EXPECT_FALSE(window().isVisible());
    // The select window was open when the main window was hidden, so it comes back with it.
    main().restoreWindowClicked();
    EXPECT_TRUE(main().isVisible());
    EXPECT_TRUE(window().isVisible());

    // Closed before, it stays closed.
    window().cancelClicked();
    // Hidden and restored again after the select window was closed.
    main().hide();
    main().restoreWindowClicked();
    EXPECT_FALSE(window().isVisible());
}

TEST_F(SelectBackup, StartSelectedDuringARunOnlyWarns)
{
    addItem(QStringLiteral("docs"), QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"), 0.5);
    seed.options.promptbefore = true;
    saveSettings();
    startProgram();
    main().selectButtonClicked();
    // Inside the lambda a run is already going, as the expected warning shows; the abort ends that
    // run so the case can finish.
    runPaused([&] {
        window().ItemList->Items().setSelectedRow(0);
        window().startSelectedClicked();
        main().abortButtonClicked();
    });
    EXPECT_TRUE(desktop.messages.shown.contains(RecordingMessageHost::Shown{
        Kind::Warning, QStringLiteral("Cannot start new backup while it's already running.")}));
    // The refused start adds no second BACKUP STARTED line.
    EXPECT_EQ(logTexts().filter(QStringLiteral("BACKUP STARTED")).size(), 1);
}

TEST_F(SelectBackup, StartSelectedRunsAManualItemWithTheItemBarAndRefreshesTheList)
{
    addItem(QStringLiteral("docs"), QStringLiteral("Manual"), QStringLiteral("0:00:00"), 1);
    seed.options.promptbefore = true;
    saveSettings();
    startProgram();
    main().selectButtonClicked();
    // The list line before the run, equal to the settings' own line for the item.
    const QString before = window().ItemList->Items().line(0);
    ASSERT_EQ(before, program->settings().items.line(0));

    bool barShown = false;
    double barPosition = -1;
    // Called while a message is up; the case expects one while the run is finishing, so the item
    // bar is captured visible and full then.
    desktop.messages.whileShowing = [&] {
        barShown = main().ItemCounter->isVisible();
        barPosition = main().ItemCounter->Position();
    };
    window().ItemList->Items().setSelectedRow(0);
    window().startSelectedClicked();
    // Cleared so that later messages cannot overwrite the captured values.
    desktop.messages.whileShowing = nullptr;

    EXPECT_TRUE(barShown);
    EXPECT_EQ(barPosition, 100);
    EXPECT_FALSE(main().ItemCounter->isVisible());
    // a.txt comes from addItem's default files.
    EXPECT_TRUE(QFileInfo::exists(backupOf(QStringLiteral("docs"), QStringLiteral("a.txt"))));
    // The run wrote the new Last Backup; the list shows it, and the selection is gone with the old lines.
    EXPECT_NE(window().ItemList->Items().line(0), before);
    EXPECT_EQ(window().ItemList->Items().line(0), program->settings().items.line(0));
    // -1 means no row is selected.
    EXPECT_EQ(window().ItemList->Items().selectedRow(), -1);
}

class CutOff : public DesktopFixture
{
protected:
    // Where a child lies in its window.
    static QRect placeIn(const QWidget *child, const QWidget *window)
    {
        // mapTo walks up the parents, so the rect is in the window's coordinates even for a nested
        // button.
        return {child->mapTo(window, QPoint(0, 0)), child->size()};
    }
    // The texts a widget would show as tooltips along a vertical line at x.
    template <class W> static QStringList tipsDown(const W &widget, int x, const std::function<QString(QPoint)> &at)
    {
        QStringList tips;
        // Steps of 3 pixels; each distinct tip is kept once, in the order first met from the top.
        for (int y = 0; y < widget.height(); y += 3) {
            const QString tip = at({x, y});
            if (!tip.isEmpty() && !tips.contains(tip))
                tips.append(tip);
        }
        return tips;
    }
};

TEST_F(CutOff, TheMainWindowAtItsSmallestHoldsEveryButton)
{
    saveSettings();
    startProgram();
    MainWindow &w = main();
    // The resize may be applied later, so the size is polled until it matches.
    w.resize(w.minimumSize());
    ASSERT_TRUE(waitFor([&] { return w.size() == w.minimumSize(); }));
    // Everything above the status label; contains(QRect) below needs a whole button inside it.
    const QRect aboveStatusLine(0, 0, w.width(), w.StatusLabel->y());
    for (GradientButton *button :
         {w.AboutButton, w.SettingsButton, w.BackupButton, w.SelectButton, w.PauseButton, w.AbortButton}) {
        SCOPED_TRACE(button->Caption().toStdString());
        EXPECT_TRUE(aboveStatusLine.contains(placeIn(button, &w)));
    }
    // During a run About stays, with Pause and Abort below it.
    EXPECT_FALSE(placeIn(w.AboutButton, &w).intersects(placeIn(w.PauseButton, &w)));
    EXPECT_FALSE(placeIn(w.PauseButton, &w).intersects(placeIn(w.AbortButton, &w)));
}

TEST_F(CutOff, TheSelectWindowOpensWideEnoughAndCutCellsAndLinesShowTheirWholeText)
{
    const QString name = QStringLiteral("a folder whose name is far too long for the source column of the list");
    addItem(name, QStringLiteral("Manual"), QStringLiteral("0:00:00"), 1);
    // A width the window kept from before: narrower than its columns.
    ASSERT_TRUE(seed.writeGeometry(WindowGeometry::SelectBackupWindow, {0, 0, 619, 213}));
    saveSettings();
    startProgram();
    main().selectButtonClicked();
    SelectBackupWindow &select = program->selectBackupWindow();
    ASSERT_TRUE(select.isVisible());
    // As wide as its columns, or as the screen where that is narrower (the offscreen screen is 800 wide).
    const int fitting = std::min(select.ItemListHeader->length(),
                                 select.screen()->availableGeometry().width() -
                                     (select.frameGeometry().width() - select.ItemList->viewport()->width()));
    EXPECT_GE(select.ItemList->viewport()->width(), fitting);
    // sectionPosition(5) is where the sixth column begins; the viewport must reach at least that
    // far.
    EXPECT_GE(select.ItemList->viewport()->width(), select.ItemListHeader->sectionPosition(5))
        << "\"Last Backup\" is cut";
    const int row = select.ItemList->visualRect(select.ItemList->model()->index(0, 0)).center().y();
    // At x 10 in the first cell the text is cut, so the whole source path comes back; a cell whose
    // text fits gives an empty string.
    EXPECT_EQ(select.ItemList->clippedCellText({10, row}), source(name));
    EXPECT_EQ(select.ItemList->clippedCellText({select.ItemListHeader->sectionPosition(2) + 10, row}), QString());

    // A log line longer than the window is wide.
    const QString line = QStringLiteral("..failed to copy ") + source(name) + QStringLiteral("/") + name +
                         QStringLiteral(": Permission denied");
    main().addtolog(line);
    main().LogView->repaint();
    const QStringList logTips =
        tipsDown(*main().LogView, 20, [&](QPoint at) { return main().LogView->clippedLineText(at); });
    ASSERT_EQ(logTips.size(), 1);
    // The shown line has a prefix before "> ", so only its end is compared.
    EXPECT_TRUE(logTips.first().endsWith(QStringLiteral("> ") + line)) << logTips.first().toStdString();

    // A line of the preview wider than the window.
    ChangesWindow &changes = program->changesWindow();
    const QString wide =
        QStringLiteral("File ") + source(name) + u'/' + name + QStringLiteral(" does not exist on source");
    QStringList previewTips;
    // Reads the tips and closes the window, so showModal below returns.
    Poller look([&] {
        if (!changes.isVisible())
            return false;
        previewTips = tipsDown(*changes.ChangesMemo->viewport(), 20,
                               [&](QPoint at) { return changes.ChangesMemo->clippedLineText(at); });
        changes.close();
        return true;
    });
    // Built by hand rather than from a run, with one short line to copy and one wide line only in
    // the backup.
    ChangesPreview preview;
    preview.addFileToCopy(QStringLiteral("File a.txt does not exist on target"), QStringLiteral("a.txt"), 1);
    preview.addOnlyInBackup(wide, source(name) + u'/' + name);
    changes.showModal(preview);
    // Only the wide line is cut, so it alone has a tip.
    EXPECT_EQ(previewTips, QStringList{wide});
}

} // namespace
