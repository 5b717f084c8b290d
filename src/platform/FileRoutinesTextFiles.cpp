/*
 * Reads and writes text files as lists of lines. readTextLines decodes the whole file and splits
 * it at CR, LF or CRLF. loadListWithRetry repeats that read in timed passes until it succeeds or
 * its time limit runs out. writeTextLines writes UTF-8 lines ending in CRLF through QSaveFile, so
 * the target is replaced only when the whole write commits.
 */
#include "platform/FileRoutines.h"

#include "platform/TextEncoding.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

namespace {

constexpr int AttemptsPerPass = 10;
constexpr unsigned long RetryPauseMs = 5;

bool isExistingFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

} // namespace

QString decodeFileText(const QByteArray &bytes)
{
    TextEncoding encoding = TextEncoding::Utf8;
    return decodeText(bytes, encoding);
}

bool readTextLines(const QString &file, QStringList &lines)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return false;
    const QString text = decodeFileText(bytes);

    QStringList result;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        result.append(text.mid(start, i - start));
        // CRLF counts as one break, so "a\r\nb\n" gives "a" and "b". A break at the very end adds
        // no empty line, while "a\n\nb" keeps the empty one.
        if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        result.append(text.mid(start));
    // lines is replaced only after a successful read.
    lines = result;
    return true;
}

bool loadListWithRetry(const QString &file, QStringList *list, bool retry, int timeLimitMs, const Clock &clock)
{
    if (!list || !isExistingFile(file))
        return false;
    list->clear();
    // A negative limit selects the default. Without retry each pass makes a single attempt, but
    // passes still repeat until the limit runs out, so retry only changes how many reads fit in a
    // pass.
    const qint64 limit = timeLimitMs < 0 ? LoadListDefaultLimitMs : timeLimitMs;
    const qint64 started = clock.elapsedMs();
    for (;;) {
        for (int attempt = 0; attempt < AttemptsPerPass; ++attempt) {
            if (readTextLines(file, *list))
                return true;
            // Also between passes, so that rounds without retry do not spin.
            QThread::msleep(RetryPauseMs);
            if (!retry)
                break;
        }
        if (clock.elapsedMs() - started > limit)
            return false;
    }
}

bool writeTextLines(const QString &file, const QStringList &lines)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return out.write(bytes) == bytes.size() && out.commit();
}
