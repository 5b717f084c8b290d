#pragma once

// The run host and screen log of quillstow-run: log lines to standard output as they are made, a
// one-line progress display on standard error when that is a terminal, and the run's questions answered
// by --yes, asked on the terminal, or, with nobody to ask, answered the way that changes nothing.

#include "engine/RunHost.h"
#include "log/ActivityLog.h"

#include <QElapsedTimer>
#include <QString>

#include <array>
#include <cstdint>

struct RunState;

class RunnerTerminal : public RunHost, public LogSink
{
public:
    // What the command line answers beforehand.
    struct Answers
    {
        bool yes = false;             // every question, so that the backup goes on, but a mass deletion
        bool allowMassDelete = false; // a mass deletion
    };

    RunnerTerminal(RunState &state, Answers answers);

    // The log that gets a line when a question is answered without a terminal.
    void setLog(ActivityLog *log) { m_log = log; }
    // Takes the progress display off the terminal.
    void finish();

    void addLine(const QString &line) override;

    void setBarVisible(Bar bar, bool visible) override;
    void setBarMax(Bar bar, std::int64_t max) override;
    void setBarPosition(Bar bar, std::int64_t position) override;
    void setBarCaption(Bar bar, const QString &caption) override;
    void processEvents() override;
    void restoreToFront() override {}
    Answer ask(const QString &question, Answer goesOn) override;
    Answer askMassDeletion(const QString &question) override;
    void showError(const QString &text) override;
    bool showChangedFiles(const ChangesPreview &preview) override;
    bool answeredByUser() const override { return m_answeredByUser; }
    void setStatusText(const QString &) override {}
    QString caption() const override { return m_caption; }
    void setCaption(const QString &caption) override { m_caption = caption; }

private:
    static std::size_t index(Bar bar) { return static_cast<std::size_t>(bar); }
    void noteInterrupt();
    void drawProgress(bool now);
    void clearProgress();
    void writeOut(const QString &text);
    // Asks on the terminal; true for an answer of yes.
    bool askTerminal(const QString &question);
    void logUnattended(const QString &text);

    RunState &m_state;
    Answers m_answers;
    bool m_progressTerminal;
    bool m_questionTerminal;
    bool m_answeredByUser = true;
    ActivityLog *m_log = nullptr;
    QString m_caption = QStringLiteral("Quillstow");

    std::array<bool, 3> m_visible{};
    std::array<std::int64_t, 3> m_max{100, 100, 100};
    std::array<std::int64_t, 3> m_position{};
    std::array<QString, 3> m_captions;
    bool m_progressShown = false;
    QElapsedTimer m_sinceDrawn;
};
