/*
 * Loads and saves the settings model against one INI file. loadsettings reads the file into an
 * IniDocument, fills the options through the shared option table, and reads the items and masks
 * through NumberedKeys, which adds each count it cannot read, missing key or malformed item line
 * to loadProblems. Every write goes through update, which refuses while loadProblems holds
 * anything, so a file that was not read as it was meant is never written over with part of its
 * content. Window geometry, column widths and the last backup time are read from the file on each
 * call, not held in the model. Before loadsettings has run, loadProblems is empty and writes go
 * through.
 */
#include "settings/SettingsModel.h"

#include "platform/LoginStartEntry.h"
#include "platform/ProcessPriority.h"
#include "settings/IniFile.h"
#include "settings/ItemText.h"
#include "settings/SettingsOptionKeys.h"

#include <iterator>
#include <limits>

namespace {

// A reference, so the model and the option table name the very same section string.
const QString &Section = SettingsSection;
const QString SourceCountKey = QStringLiteral("source_count");
const QString SourceKey = QStringLiteral("source");
const QString MaskCountKey = QStringLiteral("mask_count");
const QString MaskKey = QStringLiteral("mask");
const QString LastBackupTimeKey = QStringLiteral("lastbackuptime");
// The column keys are this name with the column index appended: hc1s0 to hc1s4.
const QString ColumnWidthKey = QStringLiteral("hc1s");

// A function-local static, built once on the first call. It is used whenever no mask line comes
// back, so mask_count=0 also loads these three.
const QStringList &defaultMasks()
{
    static const QStringList masks{QStringLiteral("*.bak"), QStringLiteral("*.~*"), QStringLiteral("*.tmp")};
    return masks;
}

// One width per item field; the size of this array sets how many widths readColumnWidths returns.
constexpr int DefaultColumnWidths[] = {170, 170, 125, 75, 125};

void readOptions(const IniDocument &ini, SettingsOptions &options)
{
    // These two start from false whatever the model holds.
    options.promptbefore = false;
    options.promptspace = false;
    for (const OptionKey &option : settingsOptionKeys())
        readOption(ini, options, option);
}

// The options written before the items, or (afterItems) the one written after them.
void writeOptions(IniDocument &ini, const SettingsOptions &options, bool afterItems)
{
    // Table order is kept within each pass, and each option has afterItems either true or false,
    // so a pass with false followed by one with true writes every option exactly once.
    for (const OptionKey &option : settingsOptionKeys()) {
        if (option.afterItems == afterItems)
            writeOption(ini, options, option);
    }
}

// A list kept as numbered keys (source0, source1, ...) under a count key, read so that what the file does not
// say clearly is reported instead of guessed: a save after a guess would write over what could not be read.
class NumberedKeys
{
public:
    // Holds references to the document and the problem list, so it must not outlive them;
    // loadsettings only uses it as a temporary.
    NumberedKeys(const IniDocument &ini, const QString &countKey, const QString &name, QStringList &problems)
        : m_ini(ini), m_countKey(countKey), m_name(name), m_problems(problems)
    {
    }

    // The values of name + 0 ... name + (count - 1). A count that is not a number, a key that is missing and
    // (with lineProblem) a value that is not a valid line are reported and left out.
    QStringList read(const std::function<QString(const QString &)> &lineProblem = {}) const
    {
        const std::optional<QString> countText = m_ini.value(Section, m_countKey);
        // A file without the count key has no such list, and that is not a problem. Only a first
        // entry without a count is reported.
        if (!countText) {
            if (m_ini.value(Section, key(0)))
                m_problems.append(QStringLiteral("%1 is missing, while %2 is there.").arg(m_countKey, key(0)));
            return {};
        }
        std::int64_t count = 0;
        // For example, source_count=abc or source_count=-1 gives one problem and an empty list,
        // and nothing after it is looked up.
        if (!IniDocument::textToIniInteger(*countText, count) || count < 0) {
            m_problems.append(
                QStringLiteral("%1 is \"%2\", which is not a number of entries.").arg(m_countKey, *countText));
            return {};
        }
        QStringList lines;
        QString firstMissing;
        std::int64_t missing = 0;
        for (std::int64_t i = 0; i < count; ++i) {
            // More keys than the file has lines cannot be there: no need to look for each.
            if (i >= m_ini.lineCount()) {
                if (firstMissing.isEmpty())
                    firstMissing = key(i);
                // For example, with a count of 1000000 and 40 lines in the file, reaching i=40
                // adds 999960 to missing and stops.
                missing += count - i;
                break;
            }
            const std::optional<QString> line = m_ini.value(Section, key(i));
            // A gap does not end the read. With source_count=3 and source1 absent, source0 and
            // source2 come back as two lines, and one missing key is reported.
            if (!line) {
                if (firstMissing.isEmpty())
                    firstMissing = key(i);
                ++missing;
                continue;
            }
            // Without lineProblem, as for the masks, every value that is present is taken.
            const QString problem = lineProblem ? lineProblem(*line) : QString();
            if (!problem.isEmpty()) {
                // The line is dropped from the list, but the problem recorded here blocks every
                // write, so the line stays in the file.
                m_problems.append(QStringLiteral("%1 is left out: %2.").arg(key(i), problem));
                continue;
            }
            lines.append(*line);
        }
        // Called once after the loop, so any number of missing keys gives at most one sentence.
        reportMissing(firstMissing, missing, *countText);
        return lines;
    }

private:
    QString key(std::int64_t index) const { return m_name + QString::number(index); }

    void reportMissing(const QString &first, std::int64_t missing, const QString &countText) const
    {
        // For example, if source1 is the first missing key, four keys are missing, and the count
        // text is "5", the sentence reads "source1 and 3 more of the keys up to source_count=5 are
        // missing."
        if (missing == 1)
            m_problems.append(QStringLiteral("%1 is missing (%2 is %3).").arg(first, m_countKey, countText));
        else if (missing > 1)
            m_problems.append(QStringLiteral("%1 and %2 more of the keys up to %3 are missing.")
                                  .arg(first)
                                  .arg(missing - 1)
                                  .arg(m_countKey + u'=' + countText));
    }

    const IniDocument &m_ini;
    QString m_countKey;
    QString m_name;
    QStringList &m_problems;
};

void writeNumbered(IniDocument &ini, const QString &countKey, const QString &name, const QStringList &lines)
{
    // The count is written first, then each line under its index; an empty list writes only a
    // count of 0.
    ini.writeInteger(Section, countKey, lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        ini.writeString(Section, name + QString::number(i), lines.at(i));
}

struct GeometryKeys
{
    QString section;
    QString prefix;
};

GeometryKeys geometryKeys(WindowGeometry window)
{
    switch (window) {
    case WindowGeometry::MainWindow:
        return {Section, {}};
    case WindowGeometry::SettingsWindow:
        return {Section, QStringLiteral("s")};
    case WindowGeometry::SelectBackupWindow:
        return {QStringLiteral("select_backup"), {}};
    case WindowGeometry::ChangesWindow:
        return {QStringLiteral("changes"), {}};
    }
    // Reached only for a value outside the enumerators, which falls back to the main window's
    // keys.
    return {Section, {}};
}

} // namespace

SettingsModel::SettingsModel(const QString &settingsFile) : settingsFile(settingsFile) {}

void SettingsModel::loadsettings()
{
    // Cleared first, so a reload that finds nothing wrong lets writes go through again.
    loadProblems.clear();
    IniDocument ini;
    QString error;
    // A failed read is recorded, but loading still runs on the document, and the problem blocks
    // every later write.
    if (!IniFile(settingsFile).read(ini, error))
        loadProblems.append(QStringLiteral("The file cannot be read: %1.").arg(error));
    readOptions(ini, options);
    // Item lines are checked field by field with itemLineProblem; mask lines are taken as they
    // are.
    items.setLines(NumberedKeys(ini, SourceCountKey, SourceKey, loadProblems).read(itemLineProblem));
    const QStringList maskLines = NumberedKeys(ini, MaskCountKey, MaskKey, loadProblems).read();
    masks.setLines(maskLines.isEmpty() ? defaultMasks() : maskLines);

    // Read from the autostart folder, not from the settings file.
    startWithSystem = hasLoginStartEntry(StartupEntryName, autostartFolder);
    // The priority is only lowered here; with the option off, this call does not raise it again.
    if (options.prioritydrop)
        setPriorityBelowNormal();
}

QString SettingsModel::loadProblemText() const
{
    if (loadProblems.isEmpty())
        return {};
    return QStringLiteral("The settings file \"%1\" cannot be used as it is, so nothing is written to it until it "
                          "is fixed:\n")
               .arg(settingsFile) +
           loadProblems.join(u'\n');
}

bool SettingsModel::update(const std::function<void(IniDocument &)> &edit) const
{
    // Short-circuits, so while any problem is recorded the file is not even opened and the result
    // is false.
    return loadProblems.isEmpty() && IniFile(settingsFile).update(edit);
}

bool SettingsModel::savesettings()
{
    // Options before items, then the after-items option, then the masks, so the keys follow the
    // file's layout.
    return update([this](IniDocument &ini) {
        writeOptions(ini, options, false);
        writeNumbered(ini, SourceCountKey, SourceKey, items.lines());
        writeOptions(ini, options, true);
        writeNumbered(ini, MaskCountKey, MaskKey, masks.lines());
    });
}

bool SettingsModel::saveItems() const
{
    // Only source_count and the source keys change; every other key stays as the file held it.
    return update([this](IniDocument &ini) { writeNumbered(ini, SourceCountKey, SourceKey, items.lines()); });
}

bool SettingsModel::saveOption(const OptionKey &option) const
{
    return update([&](IniDocument &ini) { writeOption(ini, options, option); });
}

bool SettingsModel::saveBackupTimes()
{
    // The callback runs even when the save failed.
    const bool saved = saveItems();
    // The stamped item is in the model either way, so the select-backup list shows it.
    if (onBackupTimesSaved)
        onBackupTimesSaved();
    return saved;
}

QRect SettingsModel::readGeometry(WindowGeometry window, const QRect &designed) const
{
    const GeometryKeys keys = geometryKeys(window);
    return IniFile(settingsFile).readGeometry(keys.section, designed, keys.prefix);
}

bool SettingsModel::writeGeometry(WindowGeometry window, const QRect &bounds) const
{
    const GeometryKeys keys = geometryKeys(window);
    return update([&](IniDocument &ini) { ini.writeGeometry(keys.section, bounds, keys.prefix); });
}

QList<int> SettingsModel::readColumnWidths() const
{
    // Reads the file on each call; a key that is missing or not an integer gives the default
    // width.
    const IniDocument ini = IniFile(settingsFile).read();
    QList<int> widths;
    for (int i = 0; i < int(std::size(DefaultColumnWidths)); ++i) {
        const std::int64_t width =
            ini.readInteger(Section, ColumnWidthKey + QString::number(i), DefaultColumnWidths[i]);
        // A width out of range falls back to the column's default: hc1s2=-5 gives 125.
        widths.append(width >= 0 && width <= std::numeric_limits<int>::max() ? int(width) : DefaultColumnWidths[i]);
    }
    return widths;
}

bool SettingsModel::writeColumnWidths(const QList<int> &widths) const
{
    return update([&widths](IniDocument &ini) {
        // As many keys as widths are given, not a fixed five.
        for (qsizetype i = 0; i < widths.size(); ++i)
            ini.writeInteger(Section, ColumnWidthKey + QString::number(i), widths.at(i));
    });
}

double SettingsModel::readLastBackupTime(double defaultValue, const QLocale &locale) const
{
    // The locale is passed through, so reads and writes of lastbackuptime should use the same one.
    return IniFile(settingsFile).readDateTime(Section, LastBackupTimeKey, defaultValue, locale);
}

bool SettingsModel::writeLastBackupTime(double value, const QLocale &locale) const
{
    return update([&](IniDocument &ini) { ini.writeDateTime(Section, LastBackupTimeKey, value, locale); });
}
