#include "archive/OldArchiveRemoval.h"

#include "archive/ArchiveName.h"
#include "components/Clock.h"
#include "components/Conventions.h"
#include "components/Kel_files.h"
#include "engine/u_utils.h"
#include "log/ActivityLog.h"
#include "settings/SettingsModel.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

constexpr QChar EntrySeparator = u';';

// A whole number with optional leading blanks and sign; nothing may follow the digits.
bool daysLimit(const QString &text, std::int64_t &days)
{
    qsizetype start = 0;
    while (start < text.size() && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    return textToInt64(text.mid(start), days);
}

// Whether the file is one of those archives; a user's own zip file in the folder never is.
bool isArchiveOf(const QString &path, const QStringList &archiveTokens)
{
    const QString fileName = path.mid(path.lastIndexOf(u'/') + 1);
    return std::any_of(archiveTokens.begin(), archiveTokens.end(),
                       [&](const QString &token) { return IsArchiveNameOf(fileName, token); });
}

} // namespace

void removeOldArchives(const SettingsOptions &options, ActivityLog &log, const Clock &clock,
                       const QStringList &archiveTokens)
{
    std::int64_t limit = 0;
    if (!daysLimit(options.remove_older_than, limit)) {
        log.addtolog(QStringLiteral("..failed to convert days to remove setting to number"));
        return;
    }
    log.addtolog(QStringLiteral("Checking for old files on ") + options.autoarchivefolder + QStringLiteral(".."));

    QStringList archives;
    ListFiles(archives, options.autoarchivefolder, QStringLiteral("*.zip"), EntrySeparator, false, QString());
    const double now = clock.nowDays();
    qsizetype listed = 0;
    qsizetype removed = 0;
    qsizetype failed = 0;
    for (const QString &entry : archives) {
        QString name;
        QString error;
        double time = 0;
        std::int64_t size = 0;
        std::uint32_t attributes = 0;
        // The fields are read from the end, so a name that contains ";" is still one name.
        if (!ParseFileEntry(entry, EntrySeparator, name, time, size, attributes, error)) {
            log.addtolog(QStringLiteral("..") + error);
            ++failed;
            continue;
        }
        if (!isArchiveOf(name, archiveTokens))
            continue;
        ++listed;
        const QString path = LongPath(name);
        if (std::fabs(now - time) <= static_cast<double>(limit))
            continue;
        if (QFile::remove(path)) {
            ++removed;
            if (options.showactions)
                log.addtolog(QStringLiteral("..file ") + path + QStringLiteral(" removed"));
        } else {
            ++failed;
            if (options.showactions)
                log.addtolog(QStringLiteral("..failed to delete ") + path);
        }
    }

    if (removed == 0)
        log.addtolog(QStringLiteral("..no files removed."));
    else if (failed == 0)
        log.addtolog(QStringLiteral("..") + QString::number(removed) + QStringLiteral(" files removed"));
    else
        log.addtolog(QStringLiteral("..") + QString::number(removed) + QStringLiteral(" of ") +
                     QString::number(listed) + QStringLiteral(" files was removed"));
}
