/*
 * Qt-backed folder chooser and desktop opener; each call is handed on to a free function or to
 * QDesktopServices.
 */
#include "widgets/DesktopFileActions.h"
#include "windows/DesktopOpener.h"
#include "windows/FolderChooser.h"

#include <QDesktopServices>

QString QtFolderChooser::chooseFolder(const QString &title, const QString &initialFolder, bool allowNewFolder)
{
    return browseFolder(title, initialFolder, allowNewFolder);
}

bool QtDesktopOpener::openUrl(const QUrl &url)
{
    // An invalid URL is refused before the desktop is asked.
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool QtDesktopOpener::exploreFolder(const QString &folder)
{
    return ::exploreFolder(folder);
}
