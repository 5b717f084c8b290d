#include "engine/CopyChangedFiles.h"

#include "components/Conventions.h"
#include "components/Kel_files.h"
#include "components/VisibleText.h"
#include "engine/ChangeDetection.h"
#include "engine/CopyPipeline.h"
#include "engine/FileCopy.h"
#include "engine/FileList.h"
#include "engine/NativePaths.h"
#include "engine/RunContext.h"
#include "engine/TargetTree.h"
#include "settings/SettingsModel.h"

#include <QFile>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>

namespace {

constexpr qsizetype ProcessEventsEvery = 50;

enum class Change
{
    New,
    Size,
    Time,
    UnusableTarget,
};

QString folderPart(const QString &path)
{
    return path.left(path.lastIndexOf(u'/'));
}

QString relativeText(std::string_view relative)
{
    return decodeRelative(relative);
}

QString fileNamePart(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The step's loop. With skipexceptions on, small files are copied on helper threads while the loop goes
// on; every line an entry logs waits until the copies handed over before it are reported, so the log
// reads as if the files had been copied one after the other. Without skipexceptions the loop stops at
// the first failure, so nothing may run ahead and every copy is made in turn.
class CopyStep
{
public:
    CopyStep(RunContext &context, const FileList &source, const FileList &target, const TargetTree &tree,
             const QString &targetFolder)
        : m_context(context), m_options(context.options), m_source(source), m_target(target), m_tree(tree),
          m_targetBase(EnsureTrailingChar(targetFolder, PathDelimiter))
    {
        if (m_options.skipexceptions) {
            m_pipeline.emplace(HelperThreads);
            if (m_pipeline->workers() == 0)
                m_pipeline.reset();
        }
    }

    bool run(int &attempts, int &copied);

private:
    // What one entry reports: its lines, and the copy that decides how they end.
    struct Report
    {
        QStringList lines;
        bool copyHandedOver = false;
        QString sourcePath;
        std::int64_t size = 0;
    };
    enum class Outcome
    {
        Next,
        Stop,
    };

    Outcome entry(qsizetype b);
    Outcome folderEntry(qsizetype b);
    // Opens (making it when missing) the target folder that receives relative's entries; false when it
    // cannot be had, with the failure reported.
    bool enterFolder(Report &report, std::string_view folder);
    Outcome copy(Report &report, std::unique_ptr<CopySource> file, std::string_view name, bool targetMayExist);
    void say(Report &report, const QString &line);
    void finish(Report &&report);
    // Reports the copies handed over, oldest first: those finished, or all of them with wait.
    void collect(bool wait);
    void reportCopy(Report &report, int error, PendingReplacement &&replacement);
    // Flushes and renames the copies that wait to replace earlier ones; reports those that failed.
    void placePending();
    void addLines(const Report &report);

    static constexpr int HelperThreads = 2;
    // Copies that replace earlier ones wait for their rename so that their writes reach the disk together;
    // this many at most (each holds a file descriptor while placed), and at most this much disk space
    // taken twice.
    static constexpr std::size_t MaxPendingReplacements = 128;
    static constexpr std::int64_t MaxPendingBytes = std::int64_t(256) << 20;
    static constexpr std::size_t MaxInFlight = 32;
    // All copies in flight together are at most one chunk of a large copy, so Pause and Abort still act
    // within a chunk's work.
    static constexpr std::int64_t LargestHandedOver = CopyChunkSize / MaxInFlight;

    RunContext &m_context;
    const SettingsOptions &m_options;
    const FileList &m_source;
    const FileList &m_target;
    const TargetTree &m_tree;
    const QString m_targetBase;
    std::optional<CopyPipeline> m_pipeline;
    std::deque<Report> m_waiting; // reports behind a copy still running
    std::vector<PendingReplacement> m_pending;
    std::vector<Report> m_pendingReports; // the source path and size of each pending copy
    std::int64_t m_pendingBytes = 0;
    // Files come folder by folder, so the folder last written into stays open for the next ones.
    std::string m_folderRelative;
    FolderHandle m_folder;
    bool m_result = true;
    int m_started = 0;
    int m_copied = 0;
};

bool CopyStep::run(int &attempts, int &copied)
{
    copied = 0;
    const qsizetype count = m_source.count();
    attempts = static_cast<int>(count);
    for (qsizetype b = 0; b < count; ++b) {
        // The bars repaint only when events run, so they are set right before that, not for every entry.
        if (b % ProcessEventsEvery == 0) {
            m_context.setBarCaption(RunHost::Bar::Overall,
                                    QStringLiteral("Checking for changed files (%1/%2)").arg(b).arg(count));
            m_context.setBarPosition(RunHost::Bar::Overall, static_cast<std::int64_t>(40.0 + b * 55.0 / count));
            m_context.processEvents();
            collect(false);
        }
        m_context.waitWhilePaused();
        if (m_context.state.abort) {
            // The copies handed over belong to entries before this one, so they are finished and reported
            // as the one-by-one loop would have: the abort takes effect between entries.
            collect(true);
            placePending();
            m_context.addtolog(QStringLiteral("..copy interrupted by user."));
            copied = m_copied;
            return false;
        }
        if (entry(b) == Outcome::Stop)
            break;
    }
    collect(true);
    placePending();
    attempts = m_started;
    copied = m_copied;
    m_context.setBarCaption(RunHost::Bar::Step, QString());
    return m_result;
}

CopyStep::Outcome CopyStep::entry(qsizetype b)
{
    if (m_source.isFolder(b))
        return folderEntry(b);

    const std::string_view relative = m_source.relativePath(b);
    const FileList::Status &sourceStatus = m_source.status(b);
    const qsizetype j = m_target.find(relative);
    Change change = Change::New;
    if (j != FileList::NotFound) {
        const FileList::Status &targetStatus = m_target.status(j);
        if (S_ISLNK(targetStatus.mode))
            change = Change::New; // a link where the source has a file: the copy replaces the link itself
        else if (!hasUsableTime(m_target, j))
            change = Change::UnusableTarget;
        else if (targetStatus.size != sourceStatus.size)
            change = Change::Size;
        else if (timeChanged(targetStatus, sourceStatus))
            change = Change::Time;
        else
            return Outcome::Next;
    }

    // A file that vanished since the listing is passed over without a word.
    auto file = std::make_unique<CopySource>();
    file->open(m_source.nativePath(b));
    if (file->missing())
        return Outcome::Next;

    Report report;
    report.sourcePath = m_source.path(b);
    report.size = sourceStatus.size;
    const QString targetPath = m_targetBase + relativeText(relative);
    if (!enterFolder(report, parentOf(relative)) && !m_options.skipexceptions) {
        finish(std::move(report));
        return Outcome::Stop;
    }

    if (change == Change::UnusableTarget) {
        m_result = false;
        say(report, QStringLiteral("..couldn't retrieve ") + targetPath + QStringLiteral(" time"));
        finish(std::move(report));
        return m_options.skipexceptions ? Outcome::Next : Outcome::Stop;
    }
    if (m_options.showactions && change == Change::Size) {
        say(report, QStringLiteral("..file ") + report.sourcePath + QStringLiteral(" size is changed (") +
                        SizeToText(m_target.size(j)) + QStringLiteral(" to ") + SizeToText(sourceStatus.size) + u')');
    } else if (m_options.showactions && change == Change::Time) {
        say(report, QStringLiteral("..file ") + report.sourcePath + QStringLiteral(" time is changed (") +
                        dateTimeToText(m_target.time(j)) + QStringLiteral(" to ") + dateTimeToText(m_source.time(b)) +
                        u')');
    }
    return copy(report, std::move(file), nameOf(relative), j != FileList::NotFound);
}

CopyStep::Outcome CopyStep::folderEntry(qsizetype b)
{
    // A mirror holds the source's empty folders too.
    const std::string_view relative = m_source.relativePath(b);
    const qsizetype j = m_target.find(relative);
    if (j != FileList::NotFound && m_target.isFolder(j))
        return Outcome::Next;
    if (!isExistingFolder(m_source.nativePath(b)))
        return Outcome::Next; // gone since the listing
    Report report;
    if (enterFolder(report, relative) || m_options.skipexceptions) {
        finish(std::move(report));
        return Outcome::Next;
    }
    finish(std::move(report));
    return Outcome::Stop;
}

bool CopyStep::enterFolder(Report &report, std::string_view folder)
{
    if (m_folder.isOpen() && folder == m_folderRelative)
        return true;
    int error = 0;
    bool created = false;
    FolderHandle handle = m_tree.makeFolders(folder, error, &created);
    const QString path = folder.empty() ? folderPart(m_targetBase) : m_targetBase + relativeText(folder);
    if (!handle.isOpen()) {
        say(report, QStringLiteral("..failed to create directory ") + path);
        m_result = false;
        m_folder = {};
        return false;
    }
    if (created && m_options.showactions)
        say(report, QStringLiteral("..directory ") + path + QStringLiteral(" created"));
    m_folder = std::move(handle);
    m_folderRelative.assign(folder);
    return true;
}

CopyStep::Outcome CopyStep::copy(Report &report, std::unique_ptr<CopySource> file, std::string_view name,
                                 bool targetMayExist)
{
    ++m_started;
    if (m_options.showactions) {
        say(report,
            QStringLiteral("..copying ") + report.sourcePath + QStringLiteral(" (") + SizeToText(report.size) + u')');
    }
    m_context.setBarCaption(RunHost::Bar::Step, visibleText(fileNamePart(report.sourcePath)));
    m_context.state.lastCopyErrorMsg.clear();

    // A small file's progress is all or nothing, so nobody misses it on a helper thread.
    if (m_pipeline && file->status().st_size <= LargestHandedOver) {
        if (m_pipeline->pending() >= MaxInFlight)
            collect(true);
        m_pipeline->submit(std::move(file), m_folder, std::string(name), targetMayExist);
        report.copyHandedOver = true;
        finish(std::move(report));
        collect(false);
        return Outcome::Next;
    }

    // A large file is copied here, with its progress and the Abort button; what was handed over before
    // is reported first.
    collect(true);
    addLines(report);
    PendingReplacement replacement;
    const bool done = CopyWithProgress(m_context, *file, m_folder, name, &replacement, targetMayExist);
    report.lines.clear();
    reportCopy(report, done ? 0 : -1, std::move(replacement));
    return done || m_options.skipexceptions ? Outcome::Next : Outcome::Stop;
}

void CopyStep::say(Report &report, const QString &line)
{
    report.lines.append(line);
}

void CopyStep::finish(Report &&report)
{
    if (m_waiting.empty() && !report.copyHandedOver)
        addLines(report);
    else
        m_waiting.push_back(std::move(report));
}

void CopyStep::addLines(const Report &report)
{
    for (const QString &line : report.lines)
        m_context.addtolog(line);
}

void CopyStep::collect(bool wait)
{
    while (!m_waiting.empty()) {
        Report &report = m_waiting.front();
        if (report.copyHandedOver) {
            if (!wait && !m_pipeline->oldestFinished())
                return;
            PendingReplacement replacement;
            const int error = m_pipeline->takeOldest(replacement);
            addLines(report);
            if (error != 0)
                m_context.state.lastCopyErrorMsg = qt_error_string(error);
            reportCopy(report, error, std::move(replacement));
        } else {
            addLines(report);
        }
        m_waiting.pop_front();
    }
}

void CopyStep::reportCopy(Report &report, int error, PendingReplacement &&replacement)
{
    if (error == 0) {
        ++m_copied;
        CopyProgress(m_context, report.size, report.size);
        if (!replacement.temporary.empty()) {
            m_pending.push_back(std::move(replacement));
            m_pendingBytes += report.size;
            m_pendingReports.push_back(Report{{}, false, report.sourcePath, report.size});
            if (m_pending.size() >= MaxPendingReplacements || m_pendingBytes >= MaxPendingBytes)
                placePending();
        }
        return;
    }
    m_result = false;
    m_context.addtolog(QStringLiteral("..failed to copy ") + report.sourcePath + QStringLiteral(" (") +
                       SizeToText(report.size) + QStringLiteral("): ") + m_context.state.lastCopyErrorMsg);
}

void CopyStep::placePending()
{
    const std::vector<int> errors = placeReplacements(m_pending);
    for (std::size_t i = 0; i < errors.size(); ++i) {
        if (errors[i] == 0)
            continue;
        --m_copied;
        m_result = false;
        m_context.state.lastCopyErrorMsg = qt_error_string(errors[i]);
        const Report &report = m_pendingReports[i];
        m_context.addtolog(QStringLiteral("..failed to copy ") + report.sourcePath + QStringLiteral(" (") +
                           SizeToText(report.size) + QStringLiteral("): ") + m_context.state.lastCopyErrorMsg);
    }
    m_pendingReports.clear();
    m_pendingBytes = 0;
}

} // namespace

bool CopyChangedFiles(RunContext &context, const FileList &source, const FileList &target, const TargetTree &tree,
                      int &attempts, int &copied, const QString &targetFolder)
{
    return CopyStep(context, source, target, tree, targetFolder).run(attempts, copied);
}

bool CopyWithProgress(RunContext &context, const CopySource &source, const FolderHandle &folder, std::string_view name,
                      PendingReplacement *replacement, bool targetMayExist)
{
    const int error = copyFileInto(
        source, folder, name,
        [&context](std::int64_t written, std::int64_t total) {
            CopyProgress(context, written, total);
            context.waitWhilePaused();
            return !context.state.abort;
        },
        replacement, targetMayExist);
    if (error == 0)
        return true;
    context.state.lastCopyErrorMsg = qt_error_string(error);
    return false;
}

void CopyProgress(RunContext &context, std::int64_t written, std::int64_t total)
{
    if (total <= 0)
        return;
    const std::int64_t p = std::min<std::int64_t>(100, roundHalfEven(static_cast<double>(written) / total * 100.0));
    if (p != context.barPosition(RunHost::Bar::Step)) {
        context.setBarPosition(RunHost::Bar::Step, p);
        context.processEvents();
    }
}
