/*
 * Prints messages and asks yes/no questions on text streams. Carriage returns in each text are
 * first turned into newlines, and errors and warnings get a prefix. A question is settled by
 * --yes, by the word read back from a terminal, or by an answer of no when nobody can be asked.
 */
#include "app/TerminalMessageHost.h"

#include <QTextStream>

namespace {

// The messages break lines with a carriage return, which a terminal takes as "back to the line's start".
QString lineBreaks(const QString &text)
{
    // The pair is replaced before lone returns, so "a\r\nb" becomes "a\nb" rather than two line
    // breaks.
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

} // namespace

TerminalMessageHost::TerminalMessageHost(QTextStream &out, QTextStream &in, bool yes, bool terminal)
    : m_out(out), m_in(in), m_yes(yes), m_terminal(terminal)
{
}

void TerminalMessageHost::showMessage(Kind kind, const QString &text)
{
    if (kind == Kind::Error)
        m_out << "Error: ";
    else if (kind == Kind::Warning)
        m_out << "Warning: ";
    m_out << lineBreaks(text) << Qt::endl;
}

bool TerminalMessageHost::confirm(const QString &question)
{
    const QString text = lineBreaks(question);
    if (m_yes) {
        m_out << text << " yes" << Qt::endl;
        return true;
    }
    if (!m_terminal) {
        m_out << text << " no (nobody to ask; --yes answers yes)" << Qt::endl;
        return false;
    }
    m_out << text << " [y/N] " << Qt::flush;
    // Only "y" or "yes", in any case and with surrounding spaces, counts as yes; an empty line
    // keeps the [N] default.
    const QString answer = m_in.readLine().trimmed().toLower();
    return answer == u"y" || answer == u"yes";
}
