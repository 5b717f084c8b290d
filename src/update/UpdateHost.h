#pragma once

// What the update client and its flow report to: the update window (its log memo, progress bar and
// message boxes) or the command-line runner (the terminal). Everything but the log line is optional.

#include "platform/MessageHost.h"

#include <QString>

class UpdateHost : public MessageHost
{
public:
    // One line of the update log; scrollToBottom keeps the last line in view.
    virtual void addUpdateLogLine(const QString &line, bool scrollToBottom) = 0;
    virtual void clearUpdateLog() {}

    virtual void setUpdateProgressMaximum(qint64 maximum) { Q_UNUSED(maximum); }
    virtual void setUpdateProgressPosition(qint64 position) { Q_UNUSED(position); }
    virtual void setUpdateProgressCaption(const QString &caption) { Q_UNUSED(caption); }

    // Runs pending window messages, so the window stays alive during long steps.
    virtual void processEvents() {}
    // Shows a folder in the desktop's file manager.
    virtual void exploreFolder(const QString &folder) { Q_UNUSED(folder); }
    // The installer was started: the program ends.
    virtual void quitApplication() {}
    // Hands a verified installer package (a .deb) to the desktop's package installer, which asks for the
    // system's consent before it installs anything. True when it was taken; the default has no installer.
    virtual bool openPackage(const QString &packageFile)
    {
        Q_UNUSED(packageFile);
        return false;
    }
};
