// Pictures of the windows as a user sees them, for the README: saved when QUILLSTOW_SCREENSHOTS names a
// folder (scripts/screenshots), checked for their size either way.

#include "DesktopFixture.h"

#include "components/Conventions.h"

#include "widgets/Kel_ScrollList.h"
#include "widgets/Kel_label.h"
#include "widgets/Kel_listbox.h"
#include "widgets/Kel_progressbar.h"
#include "windows/TfQuillstow.h"
#include "windows/Tf_changes.h"
#include "windows/Tf_select_backup.h"
#include "windows/Tf_settings.h"

#include <QDir>
#include <QMenu>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>

namespace {

class WindowPictures : public DesktopFixture
{
protected:
    // Grabs the window's client area and keeps the picture when asked to.
    void picture(QWidget &window, const QString &name) { windowPicture(window, name); }
};

TEST_F(WindowPictures, MainWindowIdleAndDuringARun)
{
    addItem(QStringLiteral("Documents"), QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"), 0.5,
            {QStringLiteral("letter.odt"), QStringLiteral("notes.txt"), QStringLiteral("taxes/2025.pdf")});
    addItem(QStringLiteral("Photos"), QStringLiteral("Manual"), QStringLiteral("0:00:00"), 3,
            {QStringLiteral("beach.jpg")});
    seed.options.promptbefore = true;
    saveSettings();
    startProgram();
    main().Timer1->setInterval(20);
    // A finished run of the photos first, so the log has something to show.
    main().Backup(source(QStringLiteral("Photos")), source(QStringLiteral("Photos")), targetRoot());
    ASSERT_TRUE(waitFor([&] { return main().Label2->text().contains(QStringLiteral(" to backup of ")); }));
    picture(main(), QStringLiteral("main-window-idle"));

    runPaused([&] {
        // Going on for a moment shows the run as it looks while copying.
        main().PauseButtonClick();
        waitFor([&] { return main().Label2->text().endsWith(QStringLiteral("..")); });
        main().Kel_progressbar2->setPosition(35);
        picture(main(), QStringLiteral("main-window-running"));
        main().AbortButtonClick();
    });
    // The aborted run's last line, and its lines that report the failure, in the warning colour.
    ASSERT_TRUE(waitFor([&] { return main().Label2->text().contains(QStringLiteral(" to backup of ")); }));
    ASSERT_TRUE(logTexts().last().startsWith(QStringLiteral("Backup aborted (")));
    picture(main(), QStringLiteral("main-window-aborted"));
}

TEST_F(WindowPictures, TheTrayMenu)
{
    saveSettings();
    startProgram();
    QMenu &menu = *main().PopupMenu1;
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(waitFor([&] { return menu.isVisible(); }));
    waitFor([] { return false; }, 50);
    picture(menu, QStringLiteral("tray-menu"));
    menu.close();
}

TEST_F(WindowPictures, ThePreviewAndTheSelectWindow)
{
    addItem(QStringLiteral("Documents"), QStringLiteral("Manual"), QStringLiteral("0:00:00"), 1);
    addItem(QStringLiteral("Photos"), QStringLiteral("Time of the Day"), QStringLiteral("18:00:00"), 1);
    saveSettings();
    startProgram();

    main().button_selectClick();
    program->selectBackupWindow().Kel_listbox1->Items().setSelectedRow(1);
    waitFor([] { return false; }, 50);
    picture(program->selectBackupWindow(), QStringLiteral("select-backup-window"));

    Tf_changes &changes = program->changesWindow();
    Poller shot([&] {
        if (!changes.isVisible())
            return false;
        picture(changes, QStringLiteral("changes-window"));
        changes.close();
        return true;
    });
    const QString docs = source(QStringLiteral("Documents"));
    changes.ShowModal(
        {QStringLiteral("File ") + docs +
             QStringLiteral("/letter.odt does not exist on target (read "
                            "time or size failed)"),
         QStringLiteral("Directory ") + docs + QStringLiteral("/taxes missing from target"),
         QStringLiteral("File ") + targetRoot() + QStringLiteral("/old-draft.odt does not exist on source")});
    EXPECT_TRUE(shot.done());
}

TEST_F(WindowPictures, TheSettingsWindowsFiveTabs)
{
    // Items as a user's list looks; none of them is due while the pictures are taken.
    const QString backup = QStringLiteral("/media/anna/Backup");
    const QString yesterday = dateTimeToText(clock.nowDays() - 1);
    seed.items.setLines({
        QStringLiteral("/home/anna/Documents||") + backup + QStringLiteral("||Defined Interval||24:00:00||") +
            dateTimeToText(clock.nowDays() - 0.5) + QStringLiteral("||"),
        QStringLiteral("/home/anna/Pictures||") + backup + QStringLiteral("||Time of the Day||18:00:00||") + yesterday +
            QStringLiteral("||"),
    });
    addItem(QStringLiteral("Mail"), QStringLiteral("Manual"), QStringLiteral("0:00:00"), 1,
            {QStringLiteral("inbox.mbox")});
    seed.options.savelog = true;
    seed.options.autoarchivefolder = QStringLiteral("/media/anna/Backup/archives");
    saveSettings();
    startProgram();
    // A finished run, so the log tab has something to show; then the item as the user's list names it.
    main().Backup(source(QStringLiteral("Mail")), source(QStringLiteral("Mail")), targetRoot());
    program->settings().options.autoarchive = true;
    program->settings().items.setLine(2, QStringLiteral("/home/anna/Mail||") + backup +
                                             QStringLiteral("||Manual||0:00:00||") + yesterday + QStringLiteral("||"));

    Tf_settings &settings = program->settingsWindow();
    const QStringList names{QStringLiteral("settings-general"), QStringLiteral("settings-file-filtering"),
                            QStringLiteral("settings-after-backup"), QStringLiteral("settings-logging"),
                            QStringLiteral("settings-miscellaneous")};
    Poller shots([&] {
        if (!settings.isVisible())
            return false;
        program->settings().items.setSelectedRow(1);
        settings.Kel_listbox1Click();
        program->settings().masks.setSelectedRow(0);
        settings.Kel_listbox3Click();
        for (int tab = 0; tab < names.size(); ++tab) {
            settings.PageControl1->setCurrentIndex(tab);
            waitFor([] { return false; }, 30);
            picture(settings, names.at(tab));
        }
        settings.close();
        return true;
    });
    main().SettingsButtonClick();
    EXPECT_TRUE(shots.done());
}

} // namespace
