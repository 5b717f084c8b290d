// Pictures of the windows as a user sees them, for the README: saved when QUILLSTOW_SCREENSHOTS names a
// folder (scripts/screenshots), checked for their size either way.

#include "DesktopFixture.h"

#include "platform/Conventions.h"
#include "engine/ChangesPreview.h"
#include "settings/ItemStateFile.h"

#include "widgets/ScrollList.h"
#include "widgets/Label.h"
#include "widgets/ListBox.h"
#include "widgets/ProgressBar.h"
#include "widgets/TrayIcon.h"
#include "widgets/WarningBadge.h"
#include "windows/MainWindow.h"
#include "windows/ChangesWindow.h"
#include "windows/SelectBackupWindow.h"
#include "windows/SettingsWindow.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>

namespace {

class WindowPictures : public DesktopFixture
{
protected:
    // Grabs the window's client area and keeps the picture when asked to.
    void picture(QWidget &window, const QString &name) { windowPicture(window, name); }

    // Items as a user's list names them; their folders are not there, and none is due while the pictures
    // are taken.
    static constexpr const char *UsersBackup = "/media/anna/Backup";
    void addUsersItem(const QString &folder, const QString &type, const QString &interval, double lastDaysAgo)
    {
        seed.items.append(QStringList{QStringLiteral("/home/anna/") + folder, QLatin1String(UsersBackup), type,
                                      interval, dateTimeToText(clock.nowDays() - lastDaysAgo), QString()}
                              .join(QStringLiteral("||")));
    }
    // A run of such an item as the program records one, days ago.
    void recordRun(const QString &folder, RunOutcome outcome, double daysAgo, const QString &failure = {})
    {
        ItemStateFile states(location().DataFolder + stateFileName);
        ASSERT_TRUE(states.load());
        ItemRunRecord run;
        run.outcome = outcome;
        run.started = clock.nowDays() - daysAgo;
        run.ended = run.started + 2.0 / (24 * 60);
        run.firstFailure = failure;
        ASSERT_TRUE(states.record(QStringLiteral("/home/anna/") + folder, QLatin1String(UsersBackup), run));
    }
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
    main().Ticker->setInterval(20);
    // A finished run of the photos first, so the log has something to show.
    main().backUpItem(source(QStringLiteral("Photos")), source(QStringLiteral("Photos")), targetRoot());
    ASSERT_TRUE(waitFor([&] { return main().StatusLabel->text().contains(QStringLiteral(" to backup of ")); }));
    picture(main(), QStringLiteral("main-window-idle"));

    runPaused([&] {
        // Going on for a moment shows the run as it looks while copying.
        main().pauseButtonClicked();
        waitFor([&] { return main().StatusLabel->text().endsWith(QStringLiteral("..")); });
        main().StepProgress->setPosition(35);
        picture(main(), QStringLiteral("main-window-running"));
        main().abortButtonClicked();
    });
    // The aborted run's last line, and its lines that report the failure, in the warning colour.
    ASSERT_TRUE(waitFor([&] { return main().StatusLabel->text().contains(QStringLiteral(" to backup of ")); }));
    ASSERT_TRUE(logTexts().last().startsWith(QStringLiteral("Backup aborted (")));
    picture(main(), QStringLiteral("main-window-aborted"));
}

TEST_F(WindowPictures, TheTrayMenu)
{
    saveSettings();
    startProgram();
    QMenu &menu = *main().TrayMenu;
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(waitFor([&] { return menu.isVisible(); }));
    waitFor([] { return false; }, 50);
    picture(menu, QStringLiteral("tray-menu"));
    menu.close();
}

TEST_F(WindowPictures, ThePreviewAndTheSelectWindow)
{
    addUsersItem(QStringLiteral("Documents"), QStringLiteral("Manual"), QStringLiteral("0:00:00"), 1);
    // Its last run failed ten minutes ago; its retry is not due yet.
    const double tenMinutes = 10.0 / (24 * 60);
    addUsersItem(QStringLiteral("Pictures"), QStringLiteral("Time of the Day"), QStringLiteral("18:00:00"), tenMinutes);
    addUsersItem(QStringLiteral("Music"), QStringLiteral("Manual"), QStringLiteral("0:00:00"), 2);
    saveSettings();
    // The documents backed up yesterday; the pictures not for three days, their last run failed; the music
    // never.
    recordRun(QStringLiteral("Documents"), RunOutcome::Succeeded, 1);
    recordRun(QStringLiteral("Pictures"), RunOutcome::Succeeded, 3);
    recordRun(QStringLiteral("Pictures"), RunOutcome::Failed, tenMinutes,
              QStringLiteral("Target folder [/media/anna/Backup] not available.. Skipping."));
    recordRun(QStringLiteral("Music"), RunOutcome::Cancelled, 2);
    startProgram();

    main().selectButtonClicked();
    program->selectBackupWindow().ItemList->Items().setSelectedRow(0);
    // Narrower columns, as a user drags them on a screen as small as this one.
    const int widths[] = {140, 130, 95, 60, 125, 230};
    for (int i = 0; i < int(std::size(widths)); ++i)
        program->selectBackupWindow().ItemListHeader->resizeSection(i, widths[i]);
    waitFor([] { return false; }, 50);
    picture(program->selectBackupWindow(), QStringLiteral("select-backup-window"));

    ChangesWindow &changes = program->changesWindow();
    Poller shot([&] {
        if (!changes.isVisible())
            return false;
        picture(changes, QStringLiteral("changes-window"));
        changes.close();
        return true;
    });
    // The preview only shows what it is given: the folders as a user's look.
    const QString docs = QStringLiteral("/home/anna/Documents");
    const auto missingFile = [](const QString &path) {
        return QStringLiteral("File ") + path + QStringLiteral(" does not exist on target (read time or size failed)");
    };
    ChangesPreview preview;
    preview.addFileToCopy(missingFile(docs + QStringLiteral("/letter.odt")), docs + QStringLiteral("/letter.odt"),
                          48 * 1024);
    preview.addFolderToCreate(QStringLiteral("Directory ") + docs + QStringLiteral("/taxes missing from target"),
                              docs + QStringLiteral("/taxes"));
    preview.addFileInNewFolder(docs + QStringLiteral("/taxes/receipts.pdf"), 2300 * 1024);
    preview.addFileInNewFolder(docs + QStringLiteral("/taxes/2025.ods"), 35 * 1024);
    preview.addFileToCopy(QStringLiteral("Size ") + docs + QStringLiteral("/budget.ods changed from 20,00 KB to 21,50 KB"),
                          docs + QStringLiteral("/budget.ods"), 22016);
    const QString old = QStringLiteral("/media/anna/Backup/Documents/old-draft.odt");
    preview.addOnlyInBackup(QStringLiteral("File ") + old + QStringLiteral(" does not exist on source"), old);
    changes.showModal(preview);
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
    main().backUpItem(source(QStringLiteral("Mail")), source(QStringLiteral("Mail")), targetRoot());
    program->settings().options.autoarchive = true;
    program->settings().items.setLine(2, QStringLiteral("/home/anna/Mail||") + backup +
                                             QStringLiteral("||Manual||0:00:00||") + yesterday + QStringLiteral("||"));

    SettingsWindow &settings = program->settingsWindow();
    const QStringList names{QStringLiteral("settings-general"), QStringLiteral("settings-file-filtering"),
                            QStringLiteral("settings-after-backup"), QStringLiteral("settings-logging"),
                            QStringLiteral("settings-miscellaneous")};
    Poller shots([&] {
        if (!settings.isVisible())
            return false;
        program->settings().items.setSelectedRow(1);
        settings.itemListClicked();
        program->settings().masks.setSelectedRow(0);
        settings.filterListClicked();
        for (int tab = 0; tab < names.size(); ++tab) {
            settings.Pages->setCurrentIndex(tab);
            waitFor([] { return false; }, 30);
            picture(settings, names.at(tab));
        }
        settings.close();
        return true;
    });
    main().settingsButtonClicked();
    EXPECT_TRUE(shots.done());
}

} // namespace

namespace {

TEST_F(WindowPictures, TheTrayIconsWarningFormAndTip)
{
    QIcon programIcon;
    for (const int size : {16, 24, 32, 48, 64})
        programIcon.addFile(QStringLiteral(":/quillstow/quillstow-%1.png").arg(size));
    ASSERT_FALSE(programIcon.isNull());
    QApplication::setWindowIcon(programIcon);
    addUsersItem(QStringLiteral("Documents"), QStringLiteral("Defined Interval"), QStringLiteral("24:00:00"), 0.5);
    addUsersItem(QStringLiteral("Pictures"), QStringLiteral("Manual"), QStringLiteral("0:00:00"), 9);
    saveSettings();
    recordRun(QStringLiteral("Documents"), RunOutcome::Succeeded, 0.5);
    recordRun(QStringLiteral("Pictures"), RunOutcome::Succeeded, 9);
    startProgram();
    ASSERT_TRUE(waitFor([&] { return main().warningShown(); }));

    // The icon as the notification area shows it, plain and in its warning form, and its tip.
    QWidget strip;
    strip.setAutoFillBackground(true);
    strip.setPalette(QPalette(Qt::white));
    auto *layout = new QHBoxLayout(&strip);
    for (const QIcon &icon : {programIcon, main().Tray->Icon()}) {
        auto *shown = new QLabel(&strip);
        shown->setPixmap(icon.pixmap(48, 48));
        layout->addWidget(shown, 0, Qt::AlignTop);
    }
    auto *tip = new QLabel(main().Tray->Hint().replace(u'\r', u'\n'), &strip);
    tip->setTextFormat(Qt::PlainText);
    tip->setAutoFillBackground(true);
    tip->setPalette(QToolTip::palette());
    tip->setFrameShape(QFrame::Box);
    tip->setMargin(4);
    layout->addWidget(tip, 0, Qt::AlignTop);
    strip.adjustSize();
    strip.show();
    waitFor([] { return false; }, 50);
    picture(strip, QStringLiteral("tray-warning"));
    program.reset();
    QApplication::setWindowIcon(QIcon());
}

} // namespace
