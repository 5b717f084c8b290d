#pragma once

// The settings window on its own, as the program creates it: a real data folder with Quillstow.ini, the
// settings model, a clock that stands still and recording desktop services. openWindow() creates the
// window (which loads the settings) and shows it.

#include "platform/Clock.h"
#include "settings/DataFolder.h"
#include "settings/SettingsModel.h"
#include "support/FakeWindowServices.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"
#include "windows/SettingsWindow.h"

#include "WidgetDriver.h"

#include <gtest/gtest.h>

#include <memory>

void PrintTo(const RecordingMessageHost::Shown &shown, std::ostream *os);
// The options as the settings file would hold them.
void PrintTo(const SettingsOptions &options, std::ostream *os);

class SettingsWindowFixture : public ::testing::Test
{
protected:
    SettingsWindowFixture();

    // Creates the window over the settings file (loading it) and shows it.
    void openWindow();
    // The program's next start: a new model and window over the same files.
    void restart();

    QString settingsFile() const { return location.SettingsFile; }
    // An item line as the editor writes it.
    static QString itemLine(const QString &source, const QString &target, const QString &type, const QString &interval,
                            const QString &lastBackup);

    TempDir dir;
    FakeClock clock;
    FakeWindowServices desktop;
    DataLocation location;
    std::unique_ptr<SettingsModel> settings;
    std::unique_ptr<SettingsWindow> window;
};
