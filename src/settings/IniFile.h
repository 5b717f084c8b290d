#pragma once

// An INI file on disk. Every operation opens the file, reads or writes it and closes it again;
// nothing is cached. A missing file reads as empty, so every key gives its default; so does an unreadable
// one for the plain reads, while read(document, error) tells it apart. Writing reads the current file,
// changes the keys and replaces the file through a temporary file and a rename, so a crash never leaves
// half a file. A new file is UTF-8 with CR LF line ends and readable by the user alone (0600); an existing
// one keeps its mode, and UTF-16 or byte-order-marked UTF-8 its encoding. The file is never read or
// written through a symbolic link (see PrivateFile).

#include "settings/IniDocument.h"

#include <QLocale>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>

class IniFile
{
public:
    explicit IniFile(const QString &fileName);

    const QString &fileName() const { return m_fileName; }

    IniDocument read() const;
    // False with the reason when the file is there but cannot be read; a missing file reads as empty.
    bool read(IniDocument &document, QString &error) const;
    // One read and one atomic write for any number of keys. False when the file could not be written
    // (read-only file, missing folder, a link at its name); the file is then unchanged.
    bool update(const std::function<void(IniDocument &)> &edit) const;

    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    std::int64_t readInteger(const QString &section, const QString &key, std::int64_t defaultValue) const;
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    double readDateTime(const QString &section, const QString &key, double defaultValue,
                        const QLocale &locale = QLocale::system()) const;
    QRect readGeometry(const QString &section, const QRect &defaultValue, const QString &keyPrefix = {}) const;

    bool writeString(const QString &section, const QString &key, const QString &value) const;
    bool writeInteger(const QString &section, const QString &key, std::int64_t value) const;
    bool writeBool(const QString &section, const QString &key, bool value) const;
    bool writeDateTime(const QString &section, const QString &key, double value,
                       const QLocale &locale = QLocale::system()) const;
    bool writeGeometry(const QString &section, const QRect &bounds, const QString &keyPrefix = {}) const;

private:
    QString m_fileName;
};
