/*
 * Builds and recognises archive file names. A name is a path stem from the archive folder and the
 * backup folder's token, an optional date and time, and ".zip"; a temporary name adds a random
 * suffix to that. The matching functions accept every name the builders can give a token, whatever
 * the date options were, so cleanup can find archives and leftovers.
 */
#include "archive/ArchiveName.h"

#include "platform/Conventions.h"
#include "platform/FileRoutines.h"
#include "engine/EngineRoutines.h"
#include "settings/ItemFolders.h"
#include "settings/SettingsModel.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>

namespace {

constexpr qsizetype DateDigits = 8;
const QString ZipSuffix = QStringLiteral(".zip");

// How many digits follow the "_" that starts text; -1 when it does not start with "_".
qsizetype digitsAfterUnderscore(QStringView text)
{
    if (!text.startsWith(u'_'))
        return -1;
    qsizetype digits = 0;
    // Counts only the digit run: "_12345678_x" gives 8, and a bare "_" gives 0.
    while (1 + digits < text.size() && text[1 + digits] >= u'0' && text[1 + digits] <= u'9')
        ++digits;
    return digits;
}

constexpr qsizetype TemporarySuffixLength = 6;
constexpr char TemporaryLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool isAsciiLetterOrDigit(QChar ch)
{
    return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9');
}

// The archive's path up to its date: the archive folder and the token, or with an empty token the
// archive folder's own path.
QString archivePathStem(const SettingsOptions &options, const QString &backupFolder)
{
    QString name =
        ensureTrailingChar(options.autoarchivefolder, PathDelimiter) + archiveNameToken(options, backupFolder);
    // With an empty token the name ends in the delimiter; chopping it leaves the archive folder's
    // own path as the stem.
    if (name.endsWith(u'/') || name.endsWith(u'\\'))
        name.chop(1);
    return name;
}

} // namespace

QString archiveNameToken(const SettingsOptions &options, const QString &backupFolder)
{
    return options.dontcreatedir ? QString() : folderNameToken(backupFolder);
}

QString archiveNameStem(const SettingsOptions &options, const QString &backupFolder)
{
    const QString path = archivePathStem(options, backupFolder);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString archiveFilePath(const SettingsOptions &options, const QString &backupFolder, const QDateTime &now,
                        const QLocale &locale)
{
    QString name = archivePathStem(options, backupFolder);
    if (options.adddtmtoarchive) {
        name += u'_' +
                now.date().toString(options.dateformatting ? QStringLiteral("yyyyMMdd") : QStringLiteral("ddMMyyyy"));
        if (options.addtimestamp)
            name += u'_' + timeOfDayDigits(toDays(now), locale);
    }
    return longPathOf(name + ZipSuffix);
}

bool isArchiveNameOf(const QString &fileName, const QString &token)
{
    if (token.isEmpty() || !fileName.startsWith(token) || !fileName.endsWith(ZipSuffix, Qt::CaseInsensitive))
        return false;
    QStringView rest = QStringView(fileName).sliced(token.size());
    // Rejects a token that reaches into the suffix: "a.zip" with token "a.zip" leaves rest empty,
    // which is shorter than ".zip".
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
    // After the date, only "_" and digits up to the suffix are allowed. "T_12345678_0930.zip"
    // matches, and so does "T_12345678_.zip", with zero time digits.
    return timeDigits >= 0 && rest.size() == 1 + timeDigits;
}

QByteArray archiveTemporaryName(const QByteArray &archiveFileName)
{
    QByteArray name = archiveFileName + '.';
    for (qsizetype i = 0; i < TemporarySuffixLength; ++i)
        name += TemporaryLetters[QRandomGenerator::global()->bounded(int(sizeof TemporaryLetters - 1))];
    return name;
}

bool isArchiveTemporaryOf(const QString &fileName, const QString &stem)
{
    // "T.zip.Ab12Cd" has 12 characters, so dot is 5, the '.' before the six-character suffix. dot
    // <= 0 rejects names with nothing before that dot.
    const qsizetype dot = fileName.size() - TemporarySuffixLength - 1;
    if (dot <= 0 || fileName[dot] != u'.')
        return false;
    const QStringView suffix = QStringView(fileName).sliced(dot + 1);
    return std::all_of(suffix.begin(), suffix.end(), isAsciiLetterOrDigit) && isArchiveNameOf(fileName.left(dot), stem);
}

QByteArray archiveOwnerComment(const QString &backupFolder)
{
    // cleanPath makes "/data/" and "/data" give the same comment.
    return "Quillstow backup of " + QFile::encodeName(QDir::cleanPath(backupFolder));
}
