#pragma once

// Message boxes of an interactive action: information, warning and error with an OK button, and a
// confirmation with Yes and No. The windows implement it with real dialogs, tests and the runner
// with something that records or asks on the terminal. A text arrives ready to be shown: whoever
// composes it makes the names and server texts in it visible (VisibleText); its own line breaks stay.

#include <QString>

class MessageHost
{
public:
    enum class Kind { Information, Warning, Error };

    virtual ~MessageHost() = default;

    virtual void showMessage(Kind kind, const QString &text) = 0;
    virtual bool confirm(const QString &question) = 0; // Yes = true
};
