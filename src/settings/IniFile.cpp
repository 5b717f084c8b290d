/*
 * Reads and writes one INI file through IniDocument, opening it anew for each call. readBytes
 * turns readPrivateFile's errno into either "missing, so empty" or a reason. read parses the
 * bytes, and update parses them, lets the caller edit the document and replaces the file with the
 * encoded result. Each typed read does a full read and each typed write does a full update, so
 * several keys are better read from one read() or written in one update.
 */
#include "settings/IniFile.h"

#include "platform/PrivateFile.h"
#include "platform/TextEncoding.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {

// The file's bytes; true with none for a missing file.
bool readBytes(const QString &fileName, QByteArray &bytes, QString &error)
{
    int code = 0;
    if (readPrivateFile(fileName, bytes, code))
        return true;
    // A missing file counts as read, with no bytes, so it parses as an empty document.
    if (code == ENOENT)
        return true;
    error = code == ELOOP    ? QStringLiteral("it is a symbolic link")
            : code == EINVAL ? QStringLiteral("it is not a plain file")
                             : QString::fromLocal8Bit(std::strerror(code));
    return false;
}

} // namespace

IniFile::IniFile(const QString &fileName) : m_fileName(fileName) {}

IniDocument IniFile::read() const
{
    IniDocument document;
    QString error;
    read(document, error);
    return document;
}

bool IniFile::read(IniDocument &document, QString &error) const
{
    QByteArray bytes;
    if (!readBytes(m_fileName, bytes, error)) {
        // A failed read leaves an empty document, so the one-argument read() returns an empty
        // document for an unreadable file, and every key then gives its default.
        document = {};
        return false;
    }
    // The encoding variable goes to decodeText here; update passes the same variable on to
    // encodeText so the write uses what was found.
    TextEncoding encoding = TextEncoding::Utf8;
    document = IniDocument(decodeText(bytes, encoding));
    return true;
}

bool IniFile::update(const std::function<void(IniDocument &)> &edit) const
{
    const QFileInfo info(m_fileName);
    // The rename would replace a file the user made read-only; the profile functions refuse to write
    // one. Read-only means no owner write bit, which also holds for root.
    if (info.exists() && (!info.isWritable() || !info.permission(QFileDevice::WriteOwner)))
        return false;

    QByteArray bytes;
    QString error;
    // An unreadable existing file is never replaced, because that would drop its contents.
    if (!readBytes(m_fileName, bytes, error))
        return false;
    TextEncoding encoding = TextEncoding::Utf8;
    IniDocument document(decodeText(bytes, encoding));
    // The edit runs even for a missing file and then works on an empty document, so the first
    // write creates the file.
    edit(document);
    return replacePrivateFile(m_fileName, encodeText(document.text(), encoding));
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    // Each typed read opens and parses the whole file again.
    return read().readString(section, key, defaultValue);
}

std::int64_t IniFile::readInteger(const QString &section, const QString &key, std::int64_t defaultValue) const
{
    return read().readInteger(section, key, defaultValue);
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    return read().readBool(section, key, defaultValue);
}

double IniFile::readDateTime(const QString &section, const QString &key, double defaultValue,
                             const QLocale &locale) const
{
    return read().readDateTime(section, key, defaultValue, locale);
}

QRect IniFile::readGeometry(const QString &section, const QRect &defaultValue, const QString &keyPrefix) const
{
    return read().readGeometry(section, defaultValue, keyPrefix);
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value) const
{
    // Each typed write is a full read, edit and replace of the file.
    return update([&](IniDocument &document) { document.writeString(section, key, value); });
}

bool IniFile::writeInteger(const QString &section, const QString &key, std::int64_t value) const
{
    return update([&](IniDocument &document) { document.writeInteger(section, key, value); });
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value) const
{
    return update([&](IniDocument &document) { document.writeBool(section, key, value); });
}

bool IniFile::writeDateTime(const QString &section, const QString &key, double value, const QLocale &locale) const
{
    return update([&](IniDocument &document) { document.writeDateTime(section, key, value, locale); });
}

bool IniFile::writeGeometry(const QString &section, const QRect &bounds, const QString &keyPrefix) const
{
    return update([&](IniDocument &document) { document.writeGeometry(section, bounds, keyPrefix); });
}
