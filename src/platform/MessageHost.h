#pragma once

// Message boxes of an interactive action: information, warning and error with an OK button, and a
// confirmation with Yes and No. The windows implement it with real dialogs, tests and the runner
// with something that records or asks on the terminal. A text arrives ready to be shown: whoever
// composes it makes the names and server texts in it visible (VisibleText); its own line breaks stay.

#include <QString>
#include <QStringList>

class MessageHost
{
public:
    enum class Kind { Information, Warning, Error };

    virtual ~MessageHost() = default;

    virtual void showMessage(Kind kind, const QString &text) = 0;
    virtual bool confirm(const QString &question) = 0; // Yes = true
    // A question with several answers: the index of the one chosen, -1 when the box was closed without one.
    // A host with nobody to ask gets no answer.
    virtual int choose(const QString &question, const QStringList &answers)
    {
        Q_UNUSED(question);
        Q_UNUSED(answers);
        return -1;
    }
};
