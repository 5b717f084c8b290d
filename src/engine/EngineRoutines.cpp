/*
 * Reads the fields of a file-list entry, text pieces separated by "|": the path before the first
 * separator, then a day-based time and a size, each parsed by the platform's text conversions. The
 * other routines strip a root prefix, return a path as its own long form, measure the volume that
 * holds or would hold a folder, and keep only the digits of a formatted time.
 */
#include "engine/EngineRoutines.h"

#include "platform/Conventions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

constexpr QChar EntrySeparator = u'|';

// The field'th piece between separators (0 = the path); false when the entry has too few separators.
bool entryField(const QString &entry, int field, QString &text)
{
    // Every field, the last included, needs a separator after it: in "a|1.5|20|", field 2 skips to
    // start 6 and ends at 8, giving "20"; in "a|1.5", field 1 finds no closing separator and gives
    // false.
    qsizetype start = 0;
    for (int i = 0; i < field; ++i) {
        const qsizetype next = entry.indexOf(EntrySeparator, start);
        if (next < 0)
            return false;
        start = next + 1;
    }
    const qsizetype end = entry.indexOf(EntrySeparator, start);
    if (end < 0)
        return false;
    text = entry.mid(start, end - start);
    return true;
}

void setOk(bool *ok, bool value)
{
    if (ok)
        *ok = value;
}

} // namespace

QString entryPathOf(const QString &entry)
{
    const qsizetype end = entry.indexOf(EntrySeparator);
    return end < 0 ? entry : entry.left(end);
}

double entryTime(const QString &entry, bool *ok)
{
    // A missing field leaves *ok true with -1; only unparsable text sets it false.
    setOk(ok, true);
    QString text;
    if (!entryField(entry, 1, text))
        return -1;
    double time = 0;
    if (!textToFloat(text, time)) {
        setOk(ok, false);
        return -1;
    }
    return time;
}

std::int64_t entrySize(const QString &entry, bool *ok)
{
    setOk(ok, true);
    QString text;
    if (!entryField(entry, 2, text))
        return -1;
    std::int64_t size = 0;
    if (!textToInt64(text, size)) {
        setOk(ok, false);
        return -1;
    }
    return size;
}

QString stripRoot(const QString &path, const QString &root)
{
    return path.startsWith(root) ? path.mid(root.size()) : path;
}

QString longPathOf(const QString &path)
{
    return path;
}

bool driveFreeSpace(const QString &folder, std::int64_t &free, std::int64_t &total)
{
    QString existing = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    struct stat st;
    // Climbs to the nearest existing directory; at the root the parent equals the path, which ends
    // the loop.
    while (::stat(QFile::encodeName(existing).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            return false;
        existing = parent;
    }
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(existing).constData(), &fs) != 0)
        return false;
    // Both block counts are in units of f_frsize.
    free = static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
    total = static_cast<std::int64_t>(fs.f_blocks) * static_cast<std::int64_t>(fs.f_frsize);
    return true;
}

QString timeOfDayDigits(double days, const QLocale &locale)
{
    QString digits;
    // For example, "14:05:09" yields "140509".
    for (const QChar ch : timeToText(days, locale)) {
        if (ch >= u'0' && ch <= u'9')
            digits += ch;
    }
    return digits;
}
