#pragma once

// An INI file on disk. Every operation opens the file, reads or writes it and closes it again;
// nothing is cached. A missing or unreadable file reads as empty, so every key gives its default.
// Writing reads the current file, changes the keys and replaces the file through a temporary file and
// a rename, so a crash never leaves half a file. A new file is UTF-8 with CR LF line ends; an
// existing UTF-16 or byte-order-marked UTF-8 file keeps its encoding.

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
    // One read and one atomic write for any number of keys. False when the file could not be written
    // (read-only file, missing folder); the file is then unchanged.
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
