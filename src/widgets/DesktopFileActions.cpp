#include "widgets/DesktopFileActions.h"

#include "platform/FileComponent.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QUrl>

QString browseFolder(const QString &title, const QString &initialFolder, bool allowNewFolder)
{
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
    if (!allowNewFolder)
        options |= QFileDialog::ReadOnly; // the dialog offers no "new folder" on a read-only model
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, initialFolder, options);
}

bool exploreFolder(const QString &folder)
{
    return !folder.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool shellOpen(const QString &fileOrUrl)
{
    // A plain name is a file of the current folder, never guessed into a web address.
    const QUrl url = QUrl::fromUserInput(fileOrUrl, QDir::currentPath(), QUrl::AssumeLocalFile);
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool FileComponent::exploreFolder(const QString &Folder) const
{
    return ::exploreFolder(Folder);
}
