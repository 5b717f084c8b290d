#pragma once

// The desktop program with an update server of the test's own on 127.0.0.1: it offers build 5 of a
// signed installer script with two lines of change notes; InternetUpdate.ini in the data folder points
// at it and trusts the test's key.

#include "DesktopFixture.h"
#include "ScopedEnvironment.h"
#include "TestSigning.h"
#include "support/UpdateServer.h"

#include <QEvent>
#include <QWidget>

class UpdateWindow;
class AboutWindow;

inline const QByteArray InstallerScript = "#!/bin/sh\necho ran > installer-ran\n";

class UpdateWindows : public DesktopFixture
{
protected:
    UpdateWindows();
    // The settings as seeded (no check at start) are written first.
    void SetUp() override { saveSettings(); }

    // InternetUpdate.ini: the test's server and key, and the extra lines.
    void writeUpdateSettings(const QStringList &extra = {});
    void serveInstaller(const QByteArray &installer, const QByteArray &signature,
                        const QByteArray &name = "QuillstowInstall.exe");
    int buildRequests() const;
    // The bytes of the first reply sent before its client left; waits for the server to see it leave (the
    // largest number when it does not).
    qint64 trickleSent() const;

    UpdateWindow &update() const;
    AboutWindow &about() const;
    // The data folder without its trailing separator, as the flow names it.
    QString dataFolder() const;
    QString marker() const { return dataFolder() + QStringLiteral("/installer-ran"); }
    QString checking() const;
    QString savedText() const { return QStringLiteral("Update saved to\n") + dataFolder(); }
    // The update window's memo lines without their time stamps.
    QStringList memoTexts() const;

    // Shows the update window until the flow has saved the installer the given number of times in all,
    // then closes it.
    void showUntilFlows(qsizetype flows);
    // Stands in for a box of the flow: it takes the focus and closes; the window it belongs to gets the
    // focus back from the event loop, as from the window system.
    static void boxTakesTheFocusAndGivesItBack();

    TempDir home;
    ScopedEnvironment dataHome{"XDG_DATA_HOME", home.path().toLocal8Bit()}; // where the user's trash is
    UpdateServer server;
    SigningKey key;
};

// Counts the activations Qt gives a window.
class ActivationCounter : public QObject
{
public:
    explicit ActivationCounter(QWidget &window) { window.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate)
            ++count;
        return false;
    }
};
