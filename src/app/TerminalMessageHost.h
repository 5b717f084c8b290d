#pragma once

// Message boxes on a terminal, for the commands of quillstow-run that go through an editor's or a flow's
// messages: a message is printed; a confirmation is answered Yes by --yes, asked when standard input is a
// terminal, and answered No when there is nobody to ask, the answer that changes nothing.

#include "platform/MessageHost.h"

#include <QString>

class QTextStream;

class TerminalMessageHost final : public MessageHost
{
public:
    // Messages and questions go to out; an answer is read from in when terminal is true.
    TerminalMessageHost(QTextStream &out, QTextStream &in, bool yes, bool terminal);

    void showMessage(Kind kind, const QString &text) override;
    bool confirm(const QString &question) override;

private:
    QTextStream &m_out;
    QTextStream &m_in;
    bool m_yes;
    bool m_terminal;
};
