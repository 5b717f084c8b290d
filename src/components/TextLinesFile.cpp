/*
 * Builds the whole text in memory and writes it once; false when opening fails, the write comes up
 * short or the commit fails.
 */
#include "components/TextLinesFile.h"

#include <QSaveFile>

bool WriteTextLines(const QString &file, const QStringList &lines)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    return out.write(bytes) == bytes.size() && out.commit();
}
