#include "settings/SettingsModel.h"

#include "components/Kel_registry.h"
#include "components/u_fast_copy.h"
#include "settings/IniFile.h"
#include "settings/SettingsOptionKeys.h"

#include <algorithm>
#include <limits>

namespace {

const QString &Section = SettingsSection;
const QString SourceCountKey = QStringLiteral("source_count");
const QString SourceKey = QStringLiteral("source");
const QString MaskCountKey = QStringLiteral("mask_count");
const QString MaskKey = QStringLiteral("mask");
const QString LastBackupTimeKey = QStringLiteral("lastbackuptime");
const QString ColumnWidthKey = QStringLiteral("hc1s");

const QStringList &defaultMasks()
{
    static const QStringList masks{QStringLiteral("*.bak"), QStringLiteral("*.~*"), QStringLiteral("*.tmp")};
    return masks;
}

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
    for (const OptionKey &option : settingsOptionKeys()) {
        if (option.afterItems == afterItems)
            writeOption(ini, options, option);
    }
}

// The numbered keys name + 0 ... name + (count - 1). A count no file of this size can hold (a garbage
// or hand-edited number) is cut to the number of lines, so a bad count cannot exhaust memory.
QStringList readNumbered(const IniDocument &ini, const QString &countKey, const QString &name)
{
    const std::int64_t count = std::min<std::int64_t>(ini.readInteger(Section, countKey, 0), ini.lineCount());
    QStringList lines;
    for (std::int64_t i = 0; i < count; ++i)
        lines.append(ini.readString(Section, name + QString::number(i)));
    return lines;
}

void writeNumbered(IniDocument &ini, const QString &countKey, const QString &name, const QStringList &lines)
{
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
    return {Section, {}};
}

} // namespace

SettingsModel::SettingsModel(const QString &settingsFile) : settingsFile(settingsFile) {}

void SettingsModel::loadsettings()
{
    const IniDocument ini = IniFile(settingsFile).read();
    readOptions(ini, options);
    items.setLines(readNumbered(ini, SourceCountKey, SourceKey));
    const QStringList maskLines = readNumbered(ini, MaskCountKey, MaskKey);
    masks.setLines(maskLines.isEmpty() ? defaultMasks() : maskLines);

    startWithSystem = RunOnWinStartupExists(StartupEntryName, autostartFolder);
    if (options.prioritydrop)
        SetPriorityBelowNormal();
}

bool SettingsModel::savesettings()
{
    return IniFile(settingsFile).update([this](IniDocument &ini) {
        writeOptions(ini, options, false);
        writeNumbered(ini, SourceCountKey, SourceKey, items.lines());
        writeOptions(ini, options, true);
        writeNumbered(ini, MaskCountKey, MaskKey, masks.lines());
    });
}

bool SettingsModel::saveItems() const
{
    return IniFile(settingsFile).update([this](IniDocument &ini) {
        writeNumbered(ini, SourceCountKey, SourceKey, items.lines());
    });
}

bool SettingsModel::saveOption(const OptionKey &option) const
{
    return IniFile(settingsFile).update([&](IniDocument &ini) { writeOption(ini, options, option); });
}

bool SettingsModel::SaveBackupTimes()
{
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
    return IniFile(settingsFile).writeGeometry(keys.section, bounds, keys.prefix);
}

QList<int> SettingsModel::readColumnWidths() const
{
    const IniDocument ini = IniFile(settingsFile).read();
    QList<int> widths;
    for (int i = 0; i < int(std::size(DefaultColumnWidths)); ++i) {
        const std::int64_t width =
            ini.readInteger(Section, ColumnWidthKey + QString::number(i), DefaultColumnWidths[i]);
        widths.append(width >= 0 && width <= std::numeric_limits<int>::max() ? int(width) : DefaultColumnWidths[i]);
    }
    return widths;
}

bool SettingsModel::writeColumnWidths(const QList<int> &widths) const
{
    return IniFile(settingsFile).update([&widths](IniDocument &ini) {
        for (qsizetype i = 0; i < widths.size(); ++i)
            ini.writeInteger(Section, ColumnWidthKey + QString::number(i), widths.at(i));
    });
}

double SettingsModel::readLastBackupTime(double defaultValue, const QLocale &locale) const
{
    return IniFile(settingsFile).readDateTime(Section, LastBackupTimeKey, defaultValue, locale);
}

bool SettingsModel::writeLastBackupTime(double value, const QLocale &locale) const
{
    return IniFile(settingsFile).writeDateTime(Section, LastBackupTimeKey, value, locale);
}
