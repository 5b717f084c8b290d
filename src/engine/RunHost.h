#pragma once

// What a backup run needs from whoever hosts it: the main window with real widgets, or the
// command-line runner with the terminal. The engine never talks to widgets directly.
// Every text handed over is ready to be shown: the engine makes the names in it visible (VisibleText),
// since only it knows which line breaks of a question are its own.

#include <QString>
#include <QStringList>

#include <cstdint>

class ChangesPreview;

class RunHost
{
public:
    enum class Bar
    {
        Overall,
        Step,
        Items
    };
    enum class Answer
    {
        Yes,
        No
    };

    virtual ~RunHost() = default;

    virtual void setBarVisible(Bar bar, bool visible) = 0;
    virtual void setBarMax(Bar bar, std::int64_t max) = 0;
    virtual void setBarPosition(Bar bar, std::int64_t position) = 0;
    virtual void setBarCaption(Bar bar, const QString &caption) = 0;

    // Lets pending events run from inside long loops (Abort, Pause, timer ticks).
    virtual void processEvents() = 0;

    virtual void restoreToFront() = 0;
    // A Yes/No question. goesOn is the answer with which the run carries on, for a host that answers
    // by itself (the runner's --yes, or nobody there to ask).
    virtual Answer ask(const QString &question, Answer goesOn) = 0;
    // A question whose Yes deletes much of a backup. A host that answers by itself never answers it with
    // Yes unless the user allowed exactly this beforehand; an unmounted disk looks like an empty source.
    virtual Answer askMassDeletion(const QString &question) { return ask(question, Answer::No); }
    virtual void showError(const QString &text) = 0;
    // The changed-files preview; true = go on with the backup.
    virtual bool showChangedFiles(const ChangesPreview &preview) = 0;
    // Whether the last answer (a question, the mass-deletion question, the preview) was the user's own, not
    // one the host gave by itself with nobody there to ask: a No of the user's is a decision, the other a
    // failure to back up.
    virtual bool answeredByUser() const { return true; }

    virtual void setStatusText(const QString &text) = 0;
    virtual QString caption() const = 0;
    // The window caption and the application's title (taskbar text).
    virtual void setCaption(const QString &caption) = 0;
};
