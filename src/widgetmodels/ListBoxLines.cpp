/*
 * Keeps the rows of a multi-column list box as text, with a progress value and a check state per
 * row held in parallel lists. Every insert, removal, swap and reorder updates those lists
 * together, so index k means the same row in all three. Columns are the pieces of a row split at
 * columnSeparator, read and written through the free line functions. The selection and the last
 * search hit are row indexes that swaps and reorders carry along and that replacing or deleting
 * rows resets. Each change ends with changed(), which calls onChanged when one is set.
 */
#include "widgetmodels/ListBoxLines.h"

#include "platform/Conventions.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace {

QStringList pieces(const QString &line, const QString &separator)
{
    // With an empty separator the whole line is column 0.
    if (separator.isEmpty())
        return {line};
    // Empty parts are kept so column numbers stay put: "a||||c" gives "a", "" and "c", and
    // "a||b||" gives a trailing empty piece.
    return line.split(separator, Qt::KeepEmptyParts);
}

} // namespace

QString getColValue(const QString &line, int column, const QString &separator)
{
    const QStringList parts = pieces(line, separator);
    return column >= 0 && column < parts.size() ? parts.at(column) : QString();
}

bool setColValue(QString &line, int column, const QString &value, const QString &separator,
                 const QString &disableString)
{
    QStringList parts = pieces(line, separator);
    if (column < 0 || column >= parts.size())
        return false;
    QString newValue = value;
    // A disabled row stays disabled; a value that already carries the marker (as getColValue returns
    // it) does not get it twice.
    if (column == 0 && !disableString.isEmpty() && line.startsWith(disableString) && !value.startsWith(disableString))
        newValue.prepend(disableString);
    parts[column] = newValue;
    QString result = parts.join(separator);
    if (column == parts.size() - 1)
        result += separator;
    line = result;
    return true;
}

int countColumns(const QString &line, const QString &separator)
{
    const qsizetype n = pieces(line, separator).size();
    // A closing separator leaves an empty last piece that is not counted: "a||b||" has three
    // pieces and two columns, "a||b" two pieces and two columns.
    return static_cast<int>(!separator.isEmpty() && line.endsWith(separator) ? n - 1 : n);
}

int ListBoxLines::count() const
{
    return static_cast<int>(m_lines.size());
}

QString ListBoxLines::line(int row) const
{
    return inRange(row) ? m_lines.at(row) : QString();
}

const QStringList &ListBoxLines::lines() const
{
    return m_lines;
}

void ListBoxLines::setLines(const QStringList &lines)
{
    m_lines = lines;
    // The per-row lists are rebuilt to the new length so they stay parallel to the lines, and
    // selection and search position start over.
    m_progress = QList<int>(lines.size(), -1);
    m_checked = QList<bool>(lines.size(), false);
    m_selected = -1;
    m_findPos = -1;
    changed();
}

void ListBoxLines::append(const QString &line)
{
    m_lines.append(line);
    m_progress.append(-1);
    m_checked.append(false);
    changed();
}

bool ListBoxLines::setLine(int row, const QString &line)
{
    if (!inRange(row))
        return false;
    // Only the text changes; the row's progress and check state stay.
    m_lines[row] = line;
    changed();
    return true;
}

void ListBoxLines::clear()
{
    setLines({});
}

int ListBoxLines::selectedRow() const
{
    return m_selected;
}

void ListBoxLines::setSelectedRow(int row)
{
    // Any row out of range means no selection, and setting the same row again sends no change.
    const int newRow = inRange(row) ? row : -1;
    if (newRow == m_selected)
        return;
    m_selected = newRow;
    changed();
}

QString ListBoxLines::getColValue(int row, int column) const
{
    return inRange(row) ? ::getColValue(m_lines.at(row), column, columnSeparator) : QString();
}

bool ListBoxLines::setColValue(int row, int column, const QString &value)
{
    if (!inRange(row) || !::setColValue(m_lines[row], column, value, columnSeparator, DisableString))
        return false;
    changed();
    return true;
}

bool ListBoxLines::setColValue(int row, int column, std::int64_t value)
{
    return setColValue(row, column, QString::number(value));
}

bool ListBoxLines::setColValue(int row, int column, double value)
{
    return setColValue(row, column, floatToText(value));
}

bool ListBoxLines::moveItemUp(int row)
{
    if (!inRange(row) || row == 0)
        return false;
    // exchangeRows moves progress, check state and selection together with the text.
    exchangeRows(row, row - 1);
    changed();
    return true;
}

bool ListBoxLines::moveItemDown(int row)
{
    if (!inRange(row) || row == count() - 1)
        return false;
    exchangeRows(row, row + 1);
    changed();
    return true;
}

int ListBoxLines::deleteSelected()
{
    // Returns the number of rows removed, 0 or 1, since the selection holds at most one row.
    if (!inRange(m_selected))
        return 0;
    m_lines.removeAt(m_selected);
    m_progress.removeAt(m_selected);
    m_checked.removeAt(m_selected);
    m_selected = -1;
    m_findPos = -1;
    changed();
    return 1;
}

int ListBoxLines::countColumns(int row) const
{
    return inRange(row) ? ::countColumns(m_lines.at(row), columnSeparator) : 0;
}

void ListBoxLines::getSelected(QStringList &list) const
{
    list.clear();
    if (inRange(m_selected))
        list.append(m_lines.at(m_selected));
}

void ListBoxLines::setProgress(int row, int percent)
{
    if (!inRange(row))
        return;
    // Values are clamped, so 150 becomes 100 and -5 becomes 0; the -1 for none comes only from
    // deleteProgress or a new set of lines.
    m_progress[row] = std::clamp(percent, 0, 100);
    changed();
}

int ListBoxLines::getProgress(int row) const
{
    return inRange(row) ? m_progress.at(row) : -1;
}

void ListBoxLines::deleteProgress(int row)
{
    // A row without progress sends no change.
    if (!inRange(row) || m_progress.at(row) < 0)
        return;
    m_progress[row] = -1;
    changed();
}

bool ListBoxLines::Checked(int row) const
{
    return inRange(row) && m_checked.at(row);
}

void ListBoxLines::Checked(int row, bool state)
{
    if (!inRange(row) || m_checked.at(row) == state)
        return;
    m_checked[row] = state;
    changed();
}

bool ListBoxLines::IsDisabled(int row) const
{
    return inRange(row) && !DisableString.isEmpty() && m_lines.at(row).startsWith(DisableString);
}

void ListBoxLines::SortByColumn(int column, bool ascending, bool asDateTime, const QLocale &locale)
{
    struct Key
    {
        QString text;
        std::optional<double> moment;
    };
    // Keys are read once before sorting and swapped along with the rows, so keys.at(i) belongs to
    // row i throughout the loops.
    QList<Key> keys;
    keys.reserve(m_lines.size());
    for (int row = 0; row < count(); ++row) {
        Key key{getColValue(row, column), std::nullopt};
        double days = 0;
        if (asDateTime && textToDateTime(key.text, days, locale))
            key.moment = days;
        keys.append(key);
    }
    // Date-times are used only when both values read as one; otherwise the texts compare
    // ordinally, so "10" sorts before "2" and "B" before "a".
    const auto compare = [](const Key &a, const Key &b) {
        if (a.moment && b.moment)
            return *a.moment < *b.moment ? -1 : (*a.moment > *b.moment ? 1 : 0);
        return QString::compare(a.text, b.text, Qt::CaseSensitive);
    };
    // The pairwise exchange sort copes with keys that are not totally ordered (some dates, some
    // texts), where a library sort would need a strict weak ordering.
    for (int i = 0; i < count(); ++i) {
        for (int j = i + 1; j < count(); ++j) {
            const int c = compare(keys.at(i), keys.at(j));
            if (ascending ? c > 0 : c < 0) {
                keys.swapItemsAt(i, j);
                exchangeRows(i, j);
            }
        }
    }
    // The change is announced once, after all swaps.
    changed();
}

void ListBoxLines::quickSort(int first, int last)
{
    // The range is clamped to existing rows, so quickSort(-3, 100) on five rows sorts rows 0 to 4;
    // a range of fewer than two rows is left as it is.
    first = std::max(first, 0);
    last = std::min(last, count() - 1);
    if (first >= last)
        return;
    QList<int> order(last - first + 1);
    std::iota(order.begin(), order.end(), first);
    // The indexes are sorted instead of the lines so that progress and check state can follow, and
    // stable_sort keeps equal lines in their present order.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return QString::compare(m_lines.at(a), m_lines.at(b), Qt::CaseSensitive) < 0;
    });
    reorder(order, first);
    changed();
}

bool ListBoxLines::exportCsvText(QString &text) const
{
    text.clear();
    // Row 0 decides how many columns each row exports: shorter rows give empty fields and further
    // columns are dropped. An empty list gives an empty text.
    const int columns = countColumns(0);
    for (int row = 0; row < count(); ++row) {
        // Every field, the last included, is followed by a semicolon, and rows end with CRLF.
        for (int column = 0; column < columns; ++column)
            text += getColValue(row, column) + u';';
        text += QStringLiteral("\r\n");
    }
    return true;
}

bool ListBoxLines::exportHtmlText(QString &text) const
{
    return exportHtmlText(text, {}, QStringLiteral("<font size=2 color=#ffffff>"), QStringLiteral("#333333"),
                          QStringLiteral("<font size=2 color=#000000>"), QStringLiteral("#ffffff"));
}

bool ListBoxLines::exportHtmlText(QString &text, const QStringList &labels, const QString &headerFont,
                                  const QString &headerBackground, const QString &tableFont,
                                  const QString &tableBackground) const
{
    const QString crlf = QStringLiteral("\r\n");
    // Labels and row texts are data (paths, names): escaped so that they cannot turn into markup.
    text = QStringLiteral("<table width=100% border=0>") + crlf;
    if (!labels.isEmpty()) {
        text += QStringLiteral("<tr>");
        for (const QString &label : labels)
            text += QStringLiteral("<td bgcolor=") + headerBackground + u'>' + headerFont + label.toHtmlEscaped() +
                    QStringLiteral("</td>");
        text += QStringLiteral("</tr>") + crlf;
    }
    // As in the CSV export, row 0 sets the column count.
    const int columns = countColumns(0);
    for (int row = 0; row < count(); ++row) {
        // Each row gets an anchor row0, row1, ..., and the cells of the first row get anchors
        // col0, col1, ...
        text += QStringLiteral("<tr><a name=\"row%1\"></a>").arg(row);
        for (int column = 0; column < columns; ++column) {
            text += QStringLiteral("<td bgcolor=") + tableBackground + u'>';
            if (row == 0)
                text += QStringLiteral("<a name=\"col%1\"></a>").arg(column);
            text += tableFont + getColValue(row, column).toHtmlEscaped() + QStringLiteral("</td>");
        }
        text += QStringLiteral("</tr>") + crlf;
    }
    text += QStringLiteral("</table>") + crlf;
    return true;
}

int ListBoxLines::FindText(const QString &text, int startRow, bool select)
{
    // A negative start row searches from row 0.
    return find(text, std::max(startRow, 0), 1, select);
}

int ListBoxLines::FindNext(const QString &text, bool select)
{
    // After a miss m_findPos is -1, so the next forward search starts again at row 0.
    return find(text, m_findPos + 1, 1, select);
}

int ListBoxLines::findPrev(const QString &text, bool select)
{
    // Without an earlier hit the backward search starts at the last row.
    return find(text, m_findPos < 0 ? count() - 1 : m_findPos - 1, -1, select);
}

int ListBoxLines::find(const QString &text, int startRow, int step, bool select)
{
    // The old hit is forgotten first, so a search that finds nothing leaves m_findPos at -1.
    m_findPos = -1;
    for (int row = startRow; inRange(row); row += step) {
        if (m_lines.at(row).contains(text, Qt::CaseSensitive)) {
            m_findPos = row;
            break;
        }
    }
    // Selecting the hit goes through setSelectedRow, which sends the change.
    if (select && m_findPos >= 0)
        setSelectedRow(m_findPos);
    return m_findPos;
}

void ListBoxLines::exchangeRows(int a, int b)
{
    m_lines.swapItemsAt(a, b);
    m_progress.swapItemsAt(a, b);
    m_checked.swapItemsAt(a, b);
    // The selection follows its text to the other index.
    if (m_selected == a)
        m_selected = b;
    else if (m_selected == b)
        m_selected = a;
}

void ListBoxLines::reorder(const QList<int> &order, int first)
{
    // Copies of the old lists are read while the live ones are written; reading the live lists
    // would fetch entries already overwritten earlier in the loop.
    const QStringList lines = m_lines;
    const QList<int> progress = m_progress;
    const QList<bool> checked = m_checked;
    int selected = m_selected;
    for (int i = 0; i < order.size(); ++i) {
        const int from = order.at(i);
        m_lines[first + i] = lines.at(from);
        m_progress[first + i] = progress.at(from);
        m_checked[first + i] = checked.at(from);
        // m_selected is still the old index here, so the selection moves to wherever its row
        // lands; a selection outside the sorted range stays where it is.
        if (m_selected == from)
            selected = first + i;
    }
    m_selected = selected;
}

void ListBoxLines::changed() const
{
    // Without a callback a change does nothing.
    if (onChanged)
        onChanged();
}
