#include "archive/ArchiveName.h"

#include "components/Conventions.h"
#include "components/Kel_files.h"
#include "engine/u_utils.h"
#include "settings/SettingsModel.h"

QString ArchiveFileName(const SettingsOptions &options, const QString &backupFolder, const QDateTime &now,
                        const QLocale &locale)
{
    QString name = EnsureTrailingChar(options.autoarchivefolder, PathDelimiter);
    if (!options.dontcreatedir)
        name += FolderNameToken(backupFolder);
    if (name.endsWith(u'/') || name.endsWith(u'\\'))
        name.chop(1);
    if (options.adddtmtoarchive) {
        name += u'_' +
                now.date().toString(options.dateformatting ? QStringLiteral("yyyyMMdd") : QStringLiteral("ddMMyyyy"));
        if (options.addtimestamp)
            name += u'_' + TimeDigits(toDays(now), locale);
    }
    return LongPath(name + QStringLiteral(".zip"));
}
