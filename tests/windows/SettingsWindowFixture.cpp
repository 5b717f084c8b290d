/*
 * Supports the settings-window tests. The constructor sets a clock that stands still, derives the
 * data location from a Quillstow.ini path inside the temporary folder, builds the model over that
 * file and creates the data folder. openWindow builds the window from the model, location, clock
 * and recording services, then loads and shows it. restart discards both and rebuilds them over
 * the same files.
 */
#include "SettingsWindowFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

void PrintTo(const RecordingMessageHost::Shown &shown, std::ostream *os)
{
    *os << int(shown.kind) << ": " << shown.text.toStdString();
}

void PrintTo(const SettingsOptions &options, std::ostream *os)
{
    // The settings file's own text of the options, without the items and masks.
    QTemporaryDir dir;
    // Saving into a throwaway QTemporaryDir gives the options' text exactly as savesettings writes
    // it, and the folder is removed when dir goes out of scope.
    SettingsModel model(dir.filePath(QStringLiteral("print.ini")));
    model.options = options;
    model.savesettings();
    *os << '\n' << readWholeFile(model.settingsFile).toStdString();
}

SettingsWindowFixture::SettingsWindowFixture()
    : clock(QDateTime(QDate(2026, 3, 10), QTime(12, 0))),
      location(dataFolderOfSettingsFile(dir.filePath(QStringLiteral("data/Quillstow.ini")))),
      settings(std::make_unique<SettingsModel>(location.SettingsFile))
{
    QDir().mkpath(location.DataFolder);
}

void SettingsWindowFixture::openWindow()
{
    window = std::make_unique<SettingsWindow>(*settings, location, clock, desktop.services());
    window->loadsettings();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

void SettingsWindowFixture::restart()
{
    // The window built over the old model is dropped before that model is replaced.
    window.reset();
    settings = std::make_unique<SettingsModel>(location.SettingsFile);
    openWindow();
}

QString SettingsWindowFixture::itemLine(const QString &source, const QString &target, const QString &type,
                                        const QString &interval, const QString &lastBackup)
{
    const QString s = QStringLiteral("||");
    // For example, "a", "b", "Defined Interval", "24:00:00", "x" gives "a||b||Defined
    // Interval||24:00:00||x||", with a trailing separator.
    return source + s + target + s + type + s + interval + s + lastBackup + s;
}
