/*
 * Thin wrappers that let the user pick a folder, or hand a folder, file or URL to the desktop's
 * default handler.
 */
#include "components/Kel_files_gui.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

QString BrowseFolder(const QString &title, const QString &initialFolder, bool allowNewFolder)
{
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
    if (!allowNewFolder)
        options |= QFileDialog::ReadOnly; // the dialog offers no "new folder" on a read-only model
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, initialFolder, options);
}

bool ExploreFolder(const QString &folder)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool ShellOpen(const QString &fileOrUrl)
{
    // fromUserInput turns a local path into a file URL and other text into a web address.
    const QUrl url = QUrl::fromUserInput(fileOrUrl);
    return url.isValid() && QDesktopServices::openUrl(url);
}
