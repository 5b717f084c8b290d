#pragma once

// Reads a zip archive with Python's zipfile (an independent reader) through zipentries.py.

#include <QJsonObject>
#include <QMap>
#include <QString>

// Entries by name; empty when the archive cannot be read (the failure is reported to GoogleTest).
QMap<QString, QJsonObject> readZipEntries(const QString &archivePath);

// The decoded modification time of the first extra field `id` in `fields` ("central" or "local"), or -1.
qint64 extraFieldMtime(const QJsonObject &entry, const char *where, int id);
// The size of that field, or -1 when the entry has none.
int extraFieldSize(const QJsonObject &entry, const char *where, int id);
int extraFieldCount(const QJsonObject &entry, const char *where, int id);

// The bytes of a zip archive without entries (only its end record), with the given archive comment.
QByteArray emptyZipArchive(const QByteArray &comment = QByteArray());
