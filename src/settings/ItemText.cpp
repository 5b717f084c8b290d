#include "settings/ItemText.h"

#include "widgetmodels/ListBoxLines.h"

namespace {

const QString Separator = QStringLiteral("||");

// A run of three bars (or five, ...) is a field that begins or ends with "|" next to a separator: which
// field the odd bar belongs to cannot be told. Runs of two, four, ... are separators around empty fields.
bool hasOddRunOfBars(const QString &line)
{
    qsizetype run = 0;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line.at(i) == u'|') {
            ++run;
            continue;
        }
        if (run >= 3 && run % 2 == 1)
            return true;
        run = 0;
    }
    return false;
}

} // namespace

QString itemFieldTextProblem(const QString &text)
{
    if (text.contains(Separator))
        return QStringLiteral("it holds \"||\", the separator of an item's fields");
    if (text.startsWith(u'|') || text.endsWith(u'|'))
        return QStringLiteral("it begins or ends with \"|\", which would run into the separator of an item's fields");
    if (text.contains(u'\n') || text.contains(u'\r'))
        return QStringLiteral("it holds a line break");
    if (text.contains(QChar(u'\0')))
        return QStringLiteral("it holds a NUL character");
    return {};
}

QString itemLineProblem(const QString &line)
{
    if (countColumns(line, Separator) != ItemFieldCount || !line.endsWith(Separator) || hasOddRunOfBars(line))
        return QStringLiteral("it is not one item of five fields, Source||Target||Type||Interval||Last Backup||");
    for (int column = 0; column < ItemFieldCount; ++column) {
        const QString problem = itemFieldTextProblem(getColValue(line, column, Separator));
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}
