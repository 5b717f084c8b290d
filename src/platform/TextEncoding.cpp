/*
 * Turns the bytes of a text file into text and back, remembering the encoding found so the file is
 * written back in it. decodeText goes by the byte-order mark: UTF-16 is decoded whole, UTF-8 line
 * by line with any line that is not valid UTF-8 read as Windows-1252, so such lines are written
 * back as UTF-8.
 */
#include "platform/TextEncoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";
constexpr char Utf16LeBom[] = "\xFF\xFE";
constexpr char Utf16BeBom[] = "\xFE\xFF";

// Code points of the bytes 0x80 ... 0x9F; the five bytes Windows-1252 leaves undefined map to the
// control character of the same number, as the Windows conversion does.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Stateless, since the whole text after the mark arrives in one call.
QString decodeUtf16(QByteArrayView bytes, QStringConverter::Encoding encoding)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QByteArray encodeUtf16(const QString &text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

// Each line on its own: a file written partly by this program and partly by a Windows one may mix
// UTF-8 lines with 8-bit ones.
QString decodeUtf8Lines(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        // Each line keeps its "\n": "a\nb" gives "a\n" (end 2), then "b" (end 3).
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArrayView line = bytes.sliced(start, end - start);
        // A fresh decoder per line, so an error in one line does not mark the next.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString decoded = utf8.decode(line);
        // A line with one invalid byte is read wholly as Windows-1252.
        text += utf8.hasError() ? decodeWindows1252(line) : decoded;
        start = end;
    }
    return text;
}

} // namespace

QString decodeWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        // Only bytes 0x80 to 0x9F go through the table; every other byte is the code point of the
        // same number.
        const auto byte = static_cast<unsigned char>(c);
        *out++ = (byte >= 0x80 && byte < 0xA0) ? QChar(Windows1252High[byte - 0x80]) : QChar(byte);
    }
    return text;
}

QString decodeText(const QByteArray &bytes, TextEncoding &encoding)
{
    if (bytes.startsWith(Utf8Bom)) {
        encoding = TextEncoding::Utf8WithBom;
        // The three mark bytes stay out of the text; encodeText writes them again.
        return decodeUtf8Lines(QByteArrayView(bytes).sliced(3));
    }
    if (bytes.startsWith(Utf16LeBom)) {
        encoding = TextEncoding::Utf16LittleEndian;
        return decodeUtf16(QByteArrayView(bytes).sliced(2), QStringConverter::Utf16LE);
    }
    if (bytes.startsWith(Utf16BeBom)) {
        encoding = TextEncoding::Utf16BigEndian;
        return decodeUtf16(QByteArrayView(bytes).sliced(2), QStringConverter::Utf16BE);
    }
    // No mark, also an empty file, means plain UTF-8, which is written back without one.
    encoding = TextEncoding::Utf8;
    return decodeUtf8Lines(bytes);
}

QByteArray encodeText(const QString &text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return text.toUtf8();
    case TextEncoding::Utf8WithBom:
        return QByteArray(Utf8Bom) + text.toUtf8();
    case TextEncoding::Utf16LittleEndian:
        return QByteArray(Utf16LeBom) + encodeUtf16(text, QStringConverter::Utf16LE);
    case TextEncoding::Utf16BigEndian:
        return QByteArray(Utf16BeBom) + encodeUtf16(text, QStringConverter::Utf16BE);
    }
    return text.toUtf8();
}
