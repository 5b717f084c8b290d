#pragma once

// The character encodings the program reads its text files (settings, lists) in and writes them back in.
// Files without a byte-order mark are UTF-8; lines that are not valid UTF-8 are Windows-1252 bytes,
// as files written by the Windows profile functions in the 8-bit code page are.

#include <QByteArray>
#include <QString>

enum class TextEncoding
{
    Utf8,
    Utf8WithBom,
    Utf16LittleEndian,
    Utf16BigEndian,
};

QString decodeText(const QByteArray &bytes, TextEncoding &encoding);
// Writes a byte-order mark for every encoding except plain UTF-8.
QByteArray encodeText(const QString &text, TextEncoding encoding);

QString decodeWindows1252(QByteArrayView bytes);
