#pragma once

// The character encodings an INI file is read in and written back in.
// Files without a byte-order mark are UTF-8; lines that are not valid UTF-8 are Windows-1252 bytes,
// as files written by the Windows profile functions in the 8-bit code page are.

#include <QByteArray>
#include <QString>

enum class IniEncoding
{
    Utf8,
    Utf8WithBom,
    Utf16LittleEndian,
    Utf16BigEndian,
};

QString decodeIniText(const QByteArray &bytes, IniEncoding &encoding);
// Writes a byte-order mark for every encoding except plain UTF-8.
QByteArray encodeIniText(const QString &text, IniEncoding encoding);

QString decodeWindows1252(QByteArrayView bytes);
