/*
 * Holds each item's run history in memory under a section name hashed from its source and target,
 * and mirrors it into an INI file rebuilt whole on every save. load reads the file anew and keeps
 * only item sections whose outcome can be read. state finds an entry by the same hash. record
 * folds a run in through withRun, can drop entries of items no longer listed, and then saves, as
 * setLastReminder also does. Every entry held has a lastRun, which save relies on.
 */
#include "settings/ItemStateFile.h"

#include "platform/Conventions.h"
#include "widgetmodels/ListBoxLines.h"
#include "settings/BackupItems.h"
#include "settings/IniFile.h"

#include <QCryptographicHash>
#include <QSet>

namespace {

// The reminder time sits in a section outside the item prefix, so load's prefix test never takes
// it for an item.
const QString ReminderSection = QStringLiteral("desktop");
const QString ReminderKey = QStringLiteral("lastreminder");
const QString SectionPrefix = QStringLiteral("item-");
// Hex digits of the hash that name a section: far more than enough to tell a user's items apart.
constexpr int SectionHashDigits = 24;

namespace Key {
const QString Source = QStringLiteral("source");
const QString Target = QStringLiteral("target");
const QString Outcome = QStringLiteral("outcome");
const QString Started = QStringLiteral("started");
const QString Ended = QStringLiteral("ended");
const QString FirstFailure = QStringLiteral("firstfailure");
const QString FilesCopied = QStringLiteral("filescopied");
const QString FilesDeleted = QStringLiteral("filesdeleted");
const QString FilesFailed = QStringLiteral("filesfailed");
const QString BytesWritten = QStringLiteral("byteswritten");
const QString LastSuccess = QStringLiteral("lastsuccess");
const QString FirstRecorded = QStringLiteral("firstrecorded");
} // namespace Key

// A date-time key; 0 when missing or unreadable.
double readTime(const IniDocument &ini, const QString &section, const QString &key)
{
    double days = 0;
    const std::optional<QString> text = ini.value(section, key);
    // A missing key, or text isoToDateTime rejects, gives 0: the same value that means "none" for
    // lastSuccess, firstRecorded and the reminder.
    return text && isoToDateTime(*text, days) ? days : 0;
}

void writeTime(IniDocument &ini, const QString &section, const QString &key, double days)
{
    // 0 is left out of the file, not written; readTime turns the missing key back into 0.
    if (days != 0)
        ini.writeString(section, key, dateTimeToIso(days));
}

std::optional<ItemRunRecord> readRun(const IniDocument &ini, const QString &section)
{
    // A missing or unknown outcome word gives no run, and load then drops the whole section.
    const std::optional<RunOutcome> outcome = runOutcomeFromName(ini.readString(section, Key::Outcome));
    if (!outcome)
        return std::nullopt;
    ItemRunRecord run;
    run.outcome = *outcome;
    run.started = readTime(ini, section, Key::Started);
    run.ended = readTime(ini, section, Key::Ended);
    run.firstFailure = ini.readString(section, Key::FirstFailure);
    // Missing counts read as 0.
    run.filesCopied = ini.readInteger(section, Key::FilesCopied, 0);
    run.filesDeleted = ini.readInteger(section, Key::FilesDeleted, 0);
    run.filesFailed = ini.readInteger(section, Key::FilesFailed, 0);
    run.bytesWritten = ini.readInteger(section, Key::BytesWritten, 0);
    return run;
}

void writeRun(IniDocument &ini, const QString &section, const ItemRunRecord &run)
{
    ini.writeString(section, Key::Outcome, runOutcomeName(run.outcome));
    writeTime(ini, section, Key::Started, run.started);
    writeTime(ini, section, Key::Ended, run.ended);
    ini.writeString(section, Key::FirstFailure, run.firstFailure);
    ini.writeInteger(section, Key::FilesCopied, run.filesCopied);
    ini.writeInteger(section, Key::FilesDeleted, run.filesDeleted);
    ini.writeInteger(section, Key::FilesFailed, run.filesFailed);
    ini.writeInteger(section, Key::BytesWritten, run.bytesWritten);
}

} // namespace

QString runOutcomeName(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Succeeded:
        return QStringLiteral("succeeded");
    case RunOutcome::Failed:
        return QStringLiteral("failed");
    case RunOutcome::Cancelled:
        return QStringLiteral("cancelled");
    case RunOutcome::Refused:
        return QStringLiteral("refused");
    }
    // Reached only for a value outside the four enumerators, and then it falls back to "failed".
    return QStringLiteral("failed");
}

std::optional<RunOutcome> runOutcomeFromName(const QString &name)
{
    for (const RunOutcome outcome :
         {RunOutcome::Succeeded, RunOutcome::Failed, RunOutcome::Cancelled, RunOutcome::Refused}) {
        // Reading matches against runOutcomeName itself, so written and read words agree, and
        // "Succeeded" or "FAILED" read back as well.
        if (name.compare(runOutcomeName(outcome), Qt::CaseInsensitive) == 0)
            return outcome;
    }
    return std::nullopt;
}

ItemState withRun(ItemState state, const ItemRunRecord &run)
{
    // The run always becomes the last one, whatever its outcome; lastSuccess moves only on a
    // success, to that run's start.
    state.lastRun = run;
    if (run.outcome == RunOutcome::Succeeded)
        state.lastSuccess = run.started;
    // Only the first run sets this. Example: a failed run started at 10, then a success started at
    // 12, give firstRecorded 10 and lastSuccess 12.
    if (state.firstRecorded == 0)
        state.firstRecorded = run.started;
    return state;
}

ItemStateFile::ItemStateFile(const QString &path) : m_path(path) {}

QString ItemStateFile::sectionOf(const QString &source, const QString &target)
{
    // A NUL byte cannot be part of an item's folder, so the two never run into each other.
    const QByteArray key = source.toUtf8() + '\0' + target.toUtf8();
    // The SHA-256 of both folders, in lower-case hex, is cut to 24 digits and given the "item-"
    // prefix. The name therefore follows the two folders, not the row, and changes when either
    // folder changes.
    return SectionPrefix +
           QString::fromLatin1(
               QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(SectionHashDigits));
}

bool ItemStateFile::load(QString *error)
{
    // Cleared first, so a read that fails leaves every item unknown and no reminder time.
    m_entries.clear();
    m_lastReminder = 0;
    IniDocument ini;
    QString reason;
    if (!IniFile(m_path).read(ini, reason)) {
        if (error)
            *error = reason;
        return false;
    }
    m_lastReminder = readTime(ini, ReminderSection, ReminderKey);
    for (const QString &section : ini.sections()) {
        // The prefix is tested without case; every other section is ignored.
        if (!section.startsWith(SectionPrefix, Qt::CaseInsensitive))
            continue;
        // Source and target from the file are kept only to be written back; lookups go by the
        // section name.
        Entry entry{ini.readString(section, Key::Source), ini.readString(section, Key::Target), {}};
        entry.state.lastRun = readRun(ini, section);
        entry.state.lastSuccess = readTime(ini, section, Key::LastSuccess);
        entry.state.firstRecorded = readTime(ini, section, Key::FirstRecorded);
        // Only sections with a readable run are kept, so save can rely on lastRun. The key is
        // stored in lower case to match sectionOf's hex even when the file's section name differs
        // in case.
        if (entry.state.lastRun)
            m_entries.insert(section.toLower(), entry);
    }
    return true;
}

ItemState ItemStateFile::state(const QString &source, const QString &target) const
{
    const auto found = m_entries.constFind(sectionOf(source, target));
    // An item with no entry gets a default ItemState, whose known() is false.
    return found == m_entries.cend() ? ItemState{} : found->state;
}

ItemState ItemStateFile::state(const ListBoxLines &items, int row) const
{
    return state(items.getColValue(row, ItemColumn::Source), items.getColValue(row, ItemColumn::Target));
}

bool ItemStateFile::record(const QString &source, const QString &target, const ItemRunRecord &run,
                           const ListBoxLines *items)
{
    const QString section = sectionOf(source, target);
    // A new item gets an empty entry here; withRun below gives it a lastRun, so save's reliance on
    // one still holds.
    Entry &entry = m_entries[section];
    entry.source = source;
    entry.target = target;
    entry.state = withRun(entry.state, run);
    if (items) {
        QSet<QString> listed;
        for (int row = 0; row < items->count(); ++row)
            listed.insert(
                sectionOf(items->getColValue(row, ItemColumn::Source), items->getColValue(row, ItemColumn::Target)));
        // The section just recorded stays even when its item is not in the list; every other
        // unlisted section goes.
        m_entries.removeIf([&](const auto &pair) { return pair.key() != section && !listed.contains(pair.key()); });
    }
    // If writing fails, the run stays in memory all the same.
    return save();
}

bool ItemStateFile::setLastReminder(double when)
{
    // Set before saving, so the new time stays in memory even if the write fails.
    m_lastReminder = when;
    return save();
}

bool ItemStateFile::save() const
{
    // The file is the program's own: written from memory as a whole, never merged with what is there.
    IniDocument fresh;
    writeTime(fresh, ReminderSection, ReminderKey, m_lastReminder);
    QStringList sections = m_entries.keys();
    // Sorting writes the sections in the same order on every save.
    sections.sort();
    for (const QString &section : sections) {
        const Entry &entry = m_entries[section];
        fresh.writeString(section, Key::Source, entry.source);
        fresh.writeString(section, Key::Target, entry.target);
        // Safe to dereference because load and record keep only entries with a run.
        writeRun(fresh, section, *entry.state.lastRun);
        writeTime(fresh, section, Key::LastSuccess, entry.state.lastSuccess);
        writeTime(fresh, section, Key::FirstRecorded, entry.state.firstRecorded);
    }
    // The whole document read from the file is replaced by the fresh one, so sections and keys not
    // held in memory leave the file.
    return IniFile(m_path).update([&fresh](IniDocument &ini) { ini = fresh; });
}
