#pragma once

// Shared pieces of the engine tests: a run host that records what the run shows and asks, a log sink
// that keeps the messages, and a fixture with a real source and target folder.

#include "platform/Clock.h"
#include "engine/BackupEngine.h"
#include "engine/ChangesPreview.h"
#include "engine/FileList.h"
#include "engine/RunContext.h"
#include "engine/RunHost.h"
#include "engine/RunState.h"
#include "log/ActivityLog.h"
#include "settings/SettingsModel.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <array>
#include <functional>
#include <ostream>
#include <string>

// Readable texts in failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

class RecordingHost : public RunHost
{
public:
    void setBarVisible(Bar bar, bool visible) override { visibleBars[index(bar)] = visible; }
    void setBarMax(Bar bar, std::int64_t max) override { maxima[index(bar)] = max; }
    void setBarPosition(Bar bar, std::int64_t position) override { positions[index(bar)] = position; }
    void setBarCaption(Bar bar, const QString &caption) override
    {
        captions[index(bar)] = caption;
        captionHistory.append(caption);
    }

    void processEvents() override
    {
        ++processEventsCalls;
        if (onProcessEvents)
            onProcessEvents();
    }

    void restoreToFront() override { ++restoreCalls; }
    Answer ask(const QString &question, Answer goesOn) override
    {
        questions.append(question);
        return answer ? answer(question) : goesOn;
    }
    Answer askMassDeletion(const QString &question) override
    {
        massDeletionQuestions.append(question);
        return massDeletionAnswer;
    }
    void showError(const QString &text) override { errors.append(text); }
    bool showChangedFiles(const ChangesPreview &preview) override
    {
        previews.append(preview.reportLines());
        arrangedPreviews.append(QStringList{preview.summary()} + preview.arrangedLines());
        return continuePreview;
    }
    bool answeredByUser() const override { return userAnswers; }

    void setStatusText(const QString &text) override { status = text; }
    QString caption() const override { return m_caption; }
    void setCaption(const QString &caption) override { m_caption = caption; }

    static std::size_t index(Bar bar) { return static_cast<std::size_t>(bar); }

    std::function<void()> onProcessEvents;
    std::function<Answer(const QString &)> answer; // none: the answer that goes on
    bool continuePreview = true;
    // As a user who agrees; the tests of the question itself say No.
    Answer massDeletionAnswer = Answer::Yes;
    // False: the host answers by itself, nobody being there to ask.
    bool userAnswers = true;

    int processEventsCalls = 0;
    int restoreCalls = 0;
    QStringList questions;
    QStringList massDeletionQuestions;
    QList<QStringList> previews;
    QList<QStringList> arrangedPreviews; // the summary, then the lines as the window shows them
    QStringList errors;
    QString status;
    std::array<bool, 3> visibleBars{};
    std::array<std::int64_t, 3> maxima{};
    std::array<std::int64_t, 3> positions{};
    std::array<QString, 3> captions;
    QStringList captionHistory; // every caption of every bar, in order

private:
    QString m_caption = QStringLiteral("Quillstow");
};

// Keeps the message part of every log line ("date time> message").
class MessageCollector : public LogSink
{
public:
    void addLine(const QString &line) override;

    QStringList messages;
    std::function<void(const QString &message)> onMessage;
};

// The file's last-write time, to the nanosecond.
void setMtime(const QString &path, std::int64_t seconds, long nanoseconds = 0);
std::int64_t mtimeSeconds(const QString &path);
unsigned fileMode(const QString &path);
// Bytes of the given size, all the same letter.
QByteArray filled(qsizetype size, char letter = 'x');
// A symbolic link at link that leads to target.
void makeLink(const QString &target, const QString &link);
// Every file below folder, relative to it, sorted.
QStringList filesBelow(const QString &folder);

// Makes a folder's entries impossible to add or remove, even for root (immutable flag), and undoes it.
class FolderLock
{
public:
    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    bool locked() const { return m_locked; }

private:
    QString m_folder;
    bool m_locked = false;
};

class EngineTest : public ::testing::Test
{
protected:
    EngineTest();

    // Adds a backup item line for source and target.
    void addItem(const QString &source, const QString &target);
    // The folder the source's tree lands in.
    QString itemFolder() const;
    QString sourceFile(const QString &relative) const { return m_source + u'/' + relative; }
    QString targetFile(const QString &relative) const { return itemFolder() + u'/' + relative; }
    // Writes a file at a full path, making its folders.
    static QString writeAt(const QString &path, const QByteArray &content);
    bool backup() { return engine.backUpItem(m_source, m_source, m_target); }
    // The item's backup folder listed as a run lists it: links are entries of their own, never followed.
    FileList listedTarget() const;
    // Messages that start with the prefix.
    QStringList messagesStartingWith(const QString &prefix) const;
    qsizetype messageIndex(const QString &message) const { return log.messages.indexOf(message); }

    TempDir temp;
    QString m_source;
    QString m_target;
    SettingsModel settings;
    FakeClock clock;
    MessageCollector log;
    ActivityLog activityLog;
    RunState state;
    RecordingHost host;
    BackupEngine engine;
    RunContext context;
};
