#pragma once

// quillstow-run as a real process: a test folder with its own settings file, data folder and
// single-instance lock, items backing up source/<name> into target/<name>, and ways to start the program.

#include "settings/SettingsModel.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>

constexpr int FinishMs = 60'000;

struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

class RunnerFixture : public ::testing::Test
{
protected:
    RunnerFixture();

    // An item backing up source/<name> into target/<name>, both made.
    void addItem(const QString &name, const QString &type = QStringLiteral("Manual"),
                 const QString &interval = QStringLiteral("0:00:00"), const QString &lastBackup = QString());
    QString source(const QString &name) const;
    // Where the item's tree lands (the default names the sub-folder after the source path).
    QString backup(const QString &name, const QString &relative) const;

    void save() { ASSERT_TRUE(m_settings.savesettings()); }

    QProcessEnvironment environment() const;
    void start(QProcess &process, const QStringList &arguments) const;
    Outcome run(const QStringList &arguments);
    QStringList withSettings(QStringList arguments) const;

    // Enough one-byte files in folder (made) that their copy is still running when a test interrupts it,
    // at little disk cost however the interruption goes.
    static bool makeLongCopy(const QString &folder);
    static constexpr int LongCopyFiles = 20'000;
    // The first number of the run's "..error(s) while copying, N/M files copied" line; -1 without one.
    static int copiedCount(const QString &log);
    // Temporary copy files left anywhere below folder.
    static QStringList copyLeftovers(const QString &folder);
    // Reads standard output until it holds the text, the process ends or the time is up.
    static bool readUntil(QProcess &process, QByteArray &out, const QByteArray &text, int timeoutMs = FinishMs);

    TempDir temp;
    QString workingDirectory; // where the program starts; empty: the test's own
    QString m_settingsFile;
    SettingsModel m_settings;
};
