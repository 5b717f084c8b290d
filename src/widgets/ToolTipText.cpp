#include "widgets/ToolTipText.h"

#include <QStringList>
#include <QTextDocument>

namespace {

// Where a piece of at most maxColumns characters of line, from start, best ends.
qsizetype pieceEnd(const QString &line, qsizetype start, int maxColumns)
{
    const qsizetype hardEnd = start + maxColumns;
    if (hardEnd >= line.size())
        return line.size();
    // A break after a "/" or a blank in the second half of the piece keeps names whole.
    for (qsizetype at = hardEnd; at > start + maxColumns / 2; --at) {
        const QChar before = line.at(at - 1);
        if (before == u'/' || before == u' ')
            return at;
    }
    return hardEnd;
}

} // namespace

QString toolTipLines(const QString &text, int maxColumns)
{
    QStringList lines;
    for (const QString &line : text.split(u'\n')) {
        if (line.isEmpty()) {
            lines.append(line);
            continue;
        }
        for (qsizetype start = 0; start < line.size();) {
            const qsizetype end = pieceEnd(line, start, std::max(maxColumns, 1));
            lines.append(line.mid(start, end - start));
            start = end;
        }
    }
    return lines.join(u'\n');
}

QString toolTipText(const QString &text, int maxColumns)
{
    // Blanks kept as they are and no markup: the tooltip is rich text only so that it is never guessed.
    return Qt::convertFromPlainText(toolTipLines(text, maxColumns), Qt::WhiteSpacePre);
}
