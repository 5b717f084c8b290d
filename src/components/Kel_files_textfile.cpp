/*
 * Decodes the bytes of a text file and splits them into lines, with a loader that keeps retrying
 * while the file cannot be read. DecodeFileText honors a UTF-8 or UTF-16 byte order mark;
 * otherwise it tries strict UTF-8 and falls back to Windows-1252. ReadTextLines splits on CR, LF
 * or CRLF. LoadListWithRetry repeats ReadTextLines in short, paced passes until it succeeds or the
 * time limit has passed.
 */
#include "components/Kel_files.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QThread>

namespace {

constexpr int AttemptsPerPass = 10;
constexpr unsigned long RetryPauseMs = 5;

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; its five unassigned codes keep their value.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromCp1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // One character per byte, so the text is as long as the input; bytes outside 0x80..0x9F
        // keep their value as Latin-1.
        text[i] = (byte >= 0x80 && byte <= 0x9F) ? QChar(Cp1252High[byte - 0x80]) : QChar(char16_t(byte));
    }
    return text;
}

QString decodeStrict(QStringConverter::Encoding encoding, QByteArrayView bytes, bool &ok)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // The text comes back even on error; ok only says whether any invalid sequence was met.
    ok = !decoder.hasError();
    return text;
}

bool isExistingFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

} // namespace

QString DecodeFileText(const QByteArray &bytes)
{
    const QByteArrayView view(bytes);
    bool ok = false;
    if (view.startsWith("\xEF\xBB\xBF"))
        return decodeStrict(QStringConverter::Utf8, view.sliced(3), ok);
    if (view.startsWith("\xFF\xFE"))
        return decodeStrict(QStringConverter::Utf16LE, view.sliced(2), ok);
    if (view.startsWith("\xFE\xFF"))
        return decodeStrict(QStringConverter::Utf16BE, view.sliced(2), ok);
    const QString utf8 = decodeStrict(QStringConverter::Utf8, view, ok);
    return ok ? utf8 : fromCp1252(view);
}

bool ReadTextLines(const QString &file, QStringList &lines)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return false;
    const QString text = DecodeFileText(bytes);

    QStringList result;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        result.append(text.mid(start, i - start));
        // CRLF counts as one break, and a lone CR or LF as one each: "a\r\nb\n\nc" gives a, b, an
        // empty line and c.
        if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A final line break adds no empty last line.
    if (start < n)
        result.append(text.mid(start));
    lines = result;
    return true;
}

bool LoadListWithRetry(const QString &file, QStringList *list, bool retry, int timeLimitMs, const Clock &clock)
{
    if (!list || !isExistingFile(file))
        return false;
    // The list is cleared before the first try, and ReadTextLines fills it only on success, so a
    // false return after this leaves it empty.
    list->clear();
    const qint64 limit = timeLimitMs < 0 ? LoadListDefaultLimitMs : timeLimitMs;
    const qint64 started = clock.elapsedMs();
    for (;;) {
        for (int attempt = 0; attempt < AttemptsPerPass; ++attempt) {
            if (ReadTextLines(file, *list))
                return true;
            // Also between passes, so that rounds without retry do not spin.
            QThread::msleep(RetryPauseMs);
            // Without retry, a pass is one read and one pause. The outer loop still repeats passes
            // until the time limit has passed, a negative limit meaning the default.
            if (!retry)
                break;
        }
        if (clock.elapsedMs() - started > limit)
            return false;
    }
}
