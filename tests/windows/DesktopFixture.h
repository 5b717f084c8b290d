#pragma once

// The desktop program in-process on the offscreen platform: a real data folder, source and target trees,
// a clock that stands still, recording desktop services, and a quit that is only counted.

#include "platform/Clock.h"
#include "settings/DataFolder.h"
#include "settings/SettingsModel.h"
#include "support/FakeWindowServices.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"
#include "windows/DesktopProgram.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <memory>

class MainWindow;

class DesktopFixture : public ::testing::Test
{
protected:
    DesktopFixture();

    DataLocation location() const;
    QString source(const QString &name) const { return dir.filePath(QStringLiteral("source/") + name); }
    QString targetRoot() const { return dir.filePath(QStringLiteral("target")); }
    // Where an item's files land in the target.
    QString backupOf(const QString &name, const QString &relative) const;

    // Adds an item over source/<name> (made, with the given files) to the settings written by saveSettings.
    void addItem(const QString &name, const QString &type, const QString &interval, double lastBackupDaysAgo,
                 const QStringList &files = {QStringLiteral("a.txt")});
    void saveSettings();

    // Creates the program and shows its main window; waits for the start-up work (the timer runs), then
    // lets the timer tick quickly.
    void startProgram();
    // Moves the clock half a day on: an item last run half a day ago with a day's interval is due.
    void makeDue() { clock.advanceDays(0.6); }
    // For a due-later item with promptbefore on: makes it due and, when its run asks whether to start,
    // pauses it as a user would once the Pause button shows. whilePaused runs from inside the waiting run;
    // returns when the run has ended.
    void runPaused(const std::function<void()> &whilePaused);
    MainWindow &main() const;
    // Lets events run until the condition holds; false when it did not within the time.
    static bool waitFor(const std::function<bool()> &condition, int ms = 10'000);
    // The screen log's texts without their time stamps.
    QStringList logTexts() const;

    TempDir dir;
    FakeClock clock;
    FakeWindowServices desktop;
    SettingsModel seed;
    int quits = 0;
    std::unique_ptr<DesktopProgram> program;
};

// Grabs the window as a user sees it and checks the picture's size; keeps it as <name>.png in the folder
// QUILLSTOW_SCREENSHOTS names, when it names one (scripts/screenshots).
void windowPicture(QWidget &window, const QString &name);

// Runs a step every few milliseconds from inside whatever event processing is going on (a run's own),
// until it returns true.
class Poller
{
public:
    explicit Poller(std::function<bool()> step);
    ~Poller();
    bool done() const { return m_done; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    bool m_done = false;
};
