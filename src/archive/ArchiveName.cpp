#include "archive/ArchiveName.h"

#include "components/Conventions.h"
#include "components/Kel_files.h"
#include "engine/u_utils.h"
#include "settings/ItemFolders.h"
#include "settings/SettingsModel.h"

namespace {

constexpr qsizetype DateDigits = 8;
const QString ZipSuffix = QStringLiteral(".zip");

// How many digits follow the "_" that starts text; -1 when it does not start with "_".
qsizetype digitsAfterUnderscore(QStringView text)
{
    if (!text.startsWith(u'_'))
        return -1;
    qsizetype digits = 0;
    while (1 + digits < text.size() && text[1 + digits] >= u'0' && text[1 + digits] <= u'9')
        ++digits;
    return digits;
}

} // namespace

QString ArchiveNameToken(const SettingsOptions &options, const QString &backupFolder)
{
    return options.dontcreatedir ? QString() : FolderNameToken(backupFolder);
}

QString ArchiveFileName(const SettingsOptions &options, const QString &backupFolder, const QDateTime &now,
                        const QLocale &locale)
{
    QString name =
        EnsureTrailingChar(options.autoarchivefolder, PathDelimiter) + ArchiveNameToken(options, backupFolder);
    if (name.endsWith(u'/') || name.endsWith(u'\\'))
        name.chop(1);
    if (options.adddtmtoarchive) {
        name += u'_' +
                now.date().toString(options.dateformatting ? QStringLiteral("yyyyMMdd") : QStringLiteral("ddMMyyyy"));
        if (options.addtimestamp)
            name += u'_' + TimeDigits(toDays(now), locale);
    }
    return LongPath(name + ZipSuffix);
}

bool IsArchiveNameOf(const QString &fileName, const QString &token)
{
    if (token.isEmpty() || !fileName.startsWith(token) || !fileName.endsWith(ZipSuffix, Qt::CaseInsensitive))
        return false;
    QStringView rest = QStringView(fileName).sliced(token.size());
    if (rest.size() < ZipSuffix.size())
        return false;
    rest.chop(ZipSuffix.size());
    if (rest.isEmpty())
        return true;
    if (digitsAfterUnderscore(rest) != DateDigits)
        return false;
    rest = rest.sliced(1 + DateDigits);
    if (rest.isEmpty())
        return true;
    const qsizetype timeDigits = digitsAfterUnderscore(rest);
    return timeDigits >= 0 && rest.size() == 1 + timeDigits;
}
