/*
 * Chooses where settings and their companion files live: beside the program when a settings file
 * already exists there, otherwise a per-user folder under the XDG data home, made with mode 0700.
 * It lists the files kept in a data folder and takes the single-instance lock there.
 * openDataFolder first asks untrustedDataFolderReason and locks only when that gives no reason.
 */
#include "settings/DataFolder.h"

#include "platform/FileRoutines.h"
#include "platform/SingleInstanceLock.h"
#include "platform/XdgFolders.h"
#include "settings/DataFolderTrust.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

constexpr QLatin1String perUserFolderName("quillstow");
// Owner-only read, write and search.
constexpr mode_t PrivateFolderMode = 0700;

DataLocation locationIn(const QString &folder)
{
    // The trailing slash lets file names be appended directly.
    const QString dataFolder = ensureTrailingChar(folder, u'/');
    return {dataFolder, dataFolder + settingsFileName};
}

// The folder itself is made private; folders above it that are missing are made as any other.
void createPrivateFolder(const QString &folder)
{
    const QString path = QDir::cleanPath(folder);
    // Missing parent folders are made with default modes. The mkdir result is not checked, so an
    // existing folder keeps its mode.
    QDir().mkpath(QFileInfo(path).absolutePath());
    ::mkdir(QFile::encodeName(path).constData(), PrivateFolderMode);
}

} // namespace

DataLocation chooseDataFolder(const QString &programFile, const QProcessEnvironment &env)
{
    const DataLocation besideProgram = locationIn(QFileInfo(programFile).absolutePath());
    // A settings file beside the program wins, and in that case no per-user folder is made.
    if (QFileInfo(besideProgram.SettingsFile).isFile())
        return besideProgram;

    const DataLocation perUser = locationIn(xdgDataHome(env) + u'/' + perUserFolderName);
    createPrivateFolder(perUser.DataFolder);
    return perUser;
}

DataLocation chooseDataFolder()
{
    return chooseDataFolder(QCoreApplication::applicationFilePath(), QProcessEnvironment::systemEnvironment());
}

DataLocation dataFolderOfSettingsFile(const QString &settingsFile)
{
    const QFileInfo file(settingsFile);
    return {ensureTrailingChar(file.absolutePath(), u'/'), file.absoluteFilePath()};
}

QStringList dataFolderFiles(const DataLocation &location)
{
    return {location.SettingsFile,
            location.DataFolder + internetUpdateFileName,
            location.DataFolder + logFileName,
            location.DataFolder + oldLogFileName,
            location.DataFolder + stateFileName,
            location.DataFolder + SingleInstanceLock::lockFileName(instanceLockName)};
}

DataFolderLock lockDataFolder(SingleInstanceLock &instance, const DataLocation &location, QString &failure)
{
    instance.setLockFolder(location.DataFolder);
    instance.setInstance(instanceLockName);
    instance.loaded();
    // exists() being false means this process took the lock. Otherwise an empty failure text means
    // another instance holds it.
    if (!instance.exists())
        return DataFolderLock::Taken;
    failure = instance.failure();
    return failure.isEmpty() ? DataFolderLock::HeldElsewhere : DataFolderLock::Failed;
}

DataFolderLock openDataFolder(SingleInstanceLock &instance, const DataLocation &location, QString &failure)
{
    failure = untrustedDataFolderReason(location);
    if (!failure.isEmpty())
        return DataFolderLock::Failed;
    return lockDataFolder(instance, location, failure);
}
