#include "settings/DataFolder.h"

#include "components/Kel_files.h"
#include "components/Kel_processlimit.h"
#include "components/XdgFolders.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

constexpr QLatin1String PerUserFolderName("quillstow");

DataLocation locationIn(const QString &folder)
{
    const QString dataFolder = EnsureTrailingChar(folder, u'/');
    return {dataFolder, dataFolder + SettingsFileName};
}

} // namespace

DataLocation chooseDataFolder(const QString &programFile, const QProcessEnvironment &env)
{
    const DataLocation besideProgram = locationIn(QFileInfo(programFile).absolutePath());
    if (QFileInfo(besideProgram.SettingsFile).isFile())
        return besideProgram;

    const DataLocation perUser = locationIn(xdgDataHome(env) + u'/' + PerUserFolderName);
    CreateFolderTree(perUser.DataFolder);
    return perUser;
}

DataLocation chooseDataFolder()
{
    return chooseDataFolder(QCoreApplication::applicationFilePath(), QProcessEnvironment::systemEnvironment());
}

DataLocation dataFolderOfSettingsFile(const QString &settingsFile)
{
    const QFileInfo file(settingsFile);
    return {EnsureTrailingChar(file.absolutePath(), u'/'), file.absoluteFilePath()};
}

bool lockDataFolder(TKel_processlimit &instance, const DataLocation &location)
{
    instance.setLockFolder(location.DataFolder);
    instance.setInstance(InstanceLockName);
    instance.loaded();
    return !instance.Exists();
}
