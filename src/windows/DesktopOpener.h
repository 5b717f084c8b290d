#pragma once

// Hands an address or a folder to the desktop (the web browser, the file manager). The windows take
// one, so a test records the request instead of starting the desktop's handler.

#include <QString>
#include <QUrl>

class DesktopOpener
{
public:
    virtual ~DesktopOpener() = default;
    // True when the desktop accepted the request.
    virtual bool openUrl(const QUrl &url) = 0;
    virtual bool exploreFolder(const QString &folder) = 0;
};

class QtDesktopOpener final : public DesktopOpener
{
public:
    bool openUrl(const QUrl &url) override;
    bool exploreFolder(const QString &folder) override;
};
