#include "DesktopFixture.h"

#include "widgets/Kel_grbutton.h"
#include "widgets/Kel_listbox.h"
#include "widgets/Kel_memo.h"
#include "widgets/Kel_progressbar.h"
#include "windows/TfQuillstow.h"
#include "windows/Tf_changes.h"
#include "windows/Tf_select_backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Kind = MessageHost::Kind;

class Preview : public DesktopFixture
{
protected:
    void SetUp() override
    {
        addItem(QStringLiteral("docs"), QStringLiteral("Manual"), QStringLiteral("0:00:00"), 1,
                {QStringLiteral("same.txt"), QStringLiteral("new.txt")});
        seed.options.showchanged = true;
        saveSettings();
        QDir().mkpath(QFileInfo(backupOf(QStringLiteral("docs"), QStringLiteral("x"))).path());
        const QString original = source(QStringLiteral("docs")) + QStringLiteral("/same.txt");
        const QString copy = backupOf(QStringLiteral("docs"), QStringLiteral("same.txt"));
        ASSERT_TRUE(QFile::copy(original, copy));
        // An up-to-date copy has its original's time to the nanosecond, as a run leaves it.
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(original).constData(), &st), 0);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0), 0);
        QFile gone(backupOf(QStringLiteral("docs"), QStringLiteral("gone.txt")));
        ASSERT_TRUE(gone.open(QIODevice::WriteOnly));
        gone.write("old");
        gone.close();
        startProgram();
    }

    // Runs all items; when the preview shows, keeps its text and presses the button.
    QStringList runAndAnswer(TKel_grbutton *Tf_changes::*button)
    {
        QStringList shown;
        Tf_changes &changes = program->changesWindow();
        Poller answer([&] {
            if (!changes.isVisible())
                return false;
            shown = changes.Memo1->toPlainText().split(u'\n');
            (changes.*button)->Click();
            return true;
        });
        main().Button3Click();
        return shown;
    }

    bool newCopied() const { return QFileInfo::exists(backupOf(QStringLiteral("docs"), QStringLiteral("new.txt"))); }
    bool goneKept() const { return QFileInfo::exists(backupOf(QStringLiteral("docs"), QStringLiteral("gone.txt"))); }
};

TEST_F(Preview, ShowsTheNewAndTheDeletedFileAndContinueCopies)
{
    const QStringList shown = runAndAnswer(&Tf_changes::Kel_grbutton3);
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("File ") + source(QStringLiteral("docs")) +
                               QStringLiteral("/new.txt does not exist on target (read time or size failed)"),
                           QStringLiteral("File ") + backupOf(QStringLiteral("docs"), QStringLiteral("gone.txt")) +
                               QStringLiteral(" does not exist on source")}));
    EXPECT_EQ(program->changesWindow().windowTitle(), QStringLiteral("Change(s)"));
    EXPECT_TRUE(program->changesWindow().Continue());
    EXPECT_TRUE(newCopied());
    EXPECT_FALSE(goneKept());
}

TEST_F(Preview, CancelBackupLeavesTheTargetUntouched)
{
    runAndAnswer(&Tf_changes::Kel_grbutton1);
    EXPECT_FALSE(program->changesWindow().Continue());
    EXPECT_FALSE(newCopied());
    EXPECT_TRUE(goneKept());
    EXPECT_TRUE(logTexts().contains(QStringLiteral("..Skipped backing up ") + source(QStringLiteral("docs")) +
                                    QStringLiteral(" from modified files view.")));
    EXPECT_TRUE(logTexts().last().startsWith(QStringLiteral("Backup cancelled ("))) << logTexts().last().toStdString();
}

class SelectBackup : public DesktopFixture
{
protected:
    Tf_select_backup &window() { return program->selectBackupWindow(); }
};

TEST_F(SelectBackup, NothingSelectedStartsNothing)
{
    addItem(QStringLiteral("docs"), QStringLiteral("Manual"), QStringLiteral("0:00:00"), 1);
    saveSettings();
    startProgram();
    main().button_selectClick();
    ASSERT_TRUE(window().isVisible());
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Select Backup"));
    window().Kel_grbutton4Click();
    EXPECT_EQ(desktop.messages.shown,
              (QList<RecordingMessageHost::Shown>{{Kind::Error, QStringLiteral("Nothing selected.")}}));
    EXPECT_TRUE(logTexts().filter(QStringLiteral("BACKUP STARTED")).isEmpty());
}

TEST_F(SelectBackup, StartSelectedDuringARunOnlyWarns)
{
    addItem(QStringLiteral("docs"), QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"), 0.5);
    seed.options.promptbefore = true;
    saveSettings();
    startProgram();
    main().button_selectClick();
    runPaused([&] {
        window().Kel_listbox1->Items().setSelectedRow(0);
        window().Kel_grbutton4Click();
        main().AbortButtonClick();
    });
    EXPECT_TRUE(desktop.messages.shown.contains(RecordingMessageHost::Shown{
        Kind::Warning, QStringLiteral("Cannot start new backup while it's already running.")}));
    EXPECT_EQ(logTexts().filter(QStringLiteral("BACKUP STARTED")).size(), 1);
}

TEST_F(SelectBackup, StartSelectedRunsAManualItemWithTheItemBarAndRefreshesTheList)
{
    addItem(QStringLiteral("docs"), QStringLiteral("Manual"), QStringLiteral("0:00:00"), 1);
    seed.options.promptbefore = true;
    saveSettings();
    startProgram();
    main().button_selectClick();
    const QString before = window().Kel_listbox1->Items().line(0);
    ASSERT_EQ(before, program->settings().items.line(0));

    bool barShown = false;
    double barPosition = -1;
    desktop.messages.whileShowing = [&] {
        barShown = main().Kel_progressbar3->isVisible();
        barPosition = main().Kel_progressbar3->Position();
    };
    window().Kel_listbox1->Items().setSelectedRow(0);
    window().Kel_grbutton4Click();
    desktop.messages.whileShowing = nullptr;

    EXPECT_TRUE(barShown);
    EXPECT_EQ(barPosition, 100);
    EXPECT_FALSE(main().Kel_progressbar3->isVisible());
    EXPECT_TRUE(QFileInfo::exists(backupOf(QStringLiteral("docs"), QStringLiteral("a.txt"))));
    // The run wrote the new Last Backup; the list shows it, and the selection is gone with the old lines.
    EXPECT_NE(window().Kel_listbox1->Items().line(0), before);
    EXPECT_EQ(window().Kel_listbox1->Items().line(0), program->settings().items.line(0));
    EXPECT_EQ(window().Kel_listbox1->Items().selectedRow(), -1);
}

} // namespace
