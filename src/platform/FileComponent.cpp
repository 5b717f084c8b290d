#include "platform/FileComponent.h"

#include "platform/FileRoutines.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

constexpr char ProductName[] = "Quillstow";

QString programFile()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

} // namespace

TKel_files::TKel_files(QObject *parent)
    : TKel_Custom_Component(parent), m_onLocalDrive(IsLocalDrive(programFile())), m_diskSerial(VolumeSerial(u'C'))
{
}

void TKel_files::GetFileInfo(const QString &filename, QStringList &List) const
{
    List.clear();
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
    if (!FileVersionNumbers(filename, major, minor, release, build))
        return;
    const QString version = QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
    const QFileInfo file(filename);
    List << QStringLiteral("File version=") + version << QStringLiteral("Internal name=") + file.completeBaseName()
         << QStringLiteral("Original file name=") + file.fileName()
         << QStringLiteral("Product name=") + QString::fromLatin1(ProductName)
         << QStringLiteral("Product version=") + version;
}
