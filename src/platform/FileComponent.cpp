/*
 * Fixes the file component's two constant properties once when it is created, from the program
 * file's location and a volume serial, and builds the "caption=value" version lines of getFileInfo
 * from fileVersionNumbers and the file's name.
 */
#include "platform/FileComponent.h"

#include "platform/FileRoutines.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

constexpr char ProductName[] = "Quillstow";

QString programFile()
{
    // With no application object there is no program path, and isLocalDrive gets an empty text.
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

} // namespace

FileComponent::FileComponent(QObject *parent)
    : ComponentBase(parent), m_onLocalDrive(isLocalDrive(programFile())), m_diskSerial(volumeSerial(u'C'))
{
}

void FileComponent::getFileInfo(const QString &filename, QStringList &List) const
{
    List.clear();
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
    // Without version numbers List stays empty after the clear.
    if (!fileVersionNumbers(filename, major, minor, release, build))
        return;
    const QString version = QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
    const QFileInfo file(filename);
    List << QStringLiteral("File version=") + version << QStringLiteral("Internal name=") + file.completeBaseName()
         << QStringLiteral("Original file name=") + file.fileName()
         << QStringLiteral("Product name=") + QString::fromLatin1(ProductName)
         << QStringLiteral("Product version=") + version;
}
