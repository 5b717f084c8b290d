/*
 * Runs a Python helper script on an archive path and turns the JSON array it prints into a map of
 * entry objects keyed by each entry's "name". The extra-field helpers then search an entry's
 * "central" or "local" array for objects whose "id" matches. The mtime and size helpers go through
 * findField, which stops at the first match, so they report only the first of several fields with
 * the same id; extraFieldCount tallies every one of them. emptyZipArchive builds the bytes by
 * hand, so a test can give a reader an archive that holds no entries.
 */
#include "ZipEntries.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

QJsonObject findField(const QJsonObject &entry, const char *where, int id)
{
    // If `where` is missing or does not hold an array, toArray gives an empty array, the loop
    // never runs and the empty object is returned.
    for (const QJsonValue &field : entry.value(QLatin1String(where)).toArray()) {
        if (field.toObject().value(QLatin1String("id")).toInt() == id)
            return field.toObject();
    }
    // The empty object is the "not found" result that extraFieldSize tests with isEmpty.
    return {};
}

} // namespace

QMap<QString, QJsonObject> readZipEntries(const QString &archivePath)
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral(QUILLSTOW_ZIPENTRIES), archivePath});
    // The wait is capped at 60000 ms. A timeout or a nonzero exit fails the expectation and
    // attaches the script's standard error, but parsing still goes ahead on whatever output there
    // is.
    const bool finished = python.waitForFinished(60000);
    EXPECT_TRUE(finished && python.exitCode() == 0) << python.readAllStandardError().toStdString();
    QMap<QString, QJsonObject> entries;
    // Output that is not a JSON array parses to an empty array and gives an empty map. If two
    // entries share a name, QMap::insert keeps the later one.
    for (const QJsonValue &value : QJsonDocument::fromJson(python.readAllStandardOutput()).array())
        entries.insert(value.toObject().value(QLatin1String("name")).toString(), value.toObject());
    return entries;
}

qint64 extraFieldMtime(const QJsonObject &entry, const char *where, int id)
{
    const QJsonObject field = findField(entry, where, id);
    // The test is whether "mtime" is present, so a matching field that has no decoded time also
    // yields -1.
    return field.contains(QLatin1String("mtime")) ? field.value(QLatin1String("mtime")).toInteger() : -1;
}

int extraFieldSize(const QJsonObject &entry, const char *where, int id)
{
    const QJsonObject field = findField(entry, where, id);
    // Here the field's presence decides the result, so a matching field that lacks "size" gives 0
    // rather than -1.
    return field.isEmpty() ? -1 : field.value(QLatin1String("size")).toInt();
}

int extraFieldCount(const QJsonObject &entry, const char *where, int id)
{
    // Unlike findField this scan does not stop at the first match. Duplicate ids are all counted,
    // and a missing array gives 0.
    int count = 0;
    for (const QJsonValue &field : entry.value(QLatin1String(where)).toArray())
        count += field.toObject().value(QLatin1String("id")).toInt() == id ? 1 : 0;
    return count;
}

QByteArray emptyZipArchive(const QByteArray &comment)
{
    // The end of central directory record: its signature, disk numbers, entry counts, directory size and
    // offset (all zero), then the comment's length (little-endian) and the comment.
    QByteArray bytes("PK\x05\x06", 4);
    // The 16 zero bytes are the two 2-byte disk numbers, the two 2-byte entry counts, the 4-byte
    // directory size and the 4-byte directory offset.
    bytes += QByteArray(16, '\0');
    // Only the low 16 bits of the size are written, low byte first. For example, a 300-byte
    // comment (0x12C) is written as 0x2C and then 0x01.
    bytes += char(comment.size() & 0xFF);
    bytes += char(comment.size() >> 8);
    return bytes + comment;
}
