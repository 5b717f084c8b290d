#pragma once

// The message boxes of every window and flow: information, warning and error with OK, questions with Yes
// and No. Texts often hold paths, item names or change notes from outside, so a box shows its text as
// plain text, never as rich text, and with its line ends made uniform.

#include "platform/MessageHost.h"

#include <QString>

#include <memory>

class QMessageBox;
class QWidget;

// The text as a box shows it: CR LF and lone CRs become line breaks.
QString messageBoxText(const QString &text);

// A box ready to be shown: plain text, the program's title, the kind's icon and buttons.
std::unique_ptr<QMessageBox> makeMessageBox(MessageHost::Kind kind, const QString &text, QWidget *parent);
std::unique_ptr<QMessageBox> makeQuestionBox(const QString &question, QWidget *parent);

class QtMessageHost final : public MessageHost
{
public:
    // Boxes belong to the window that is active when they are shown.
    void showMessage(Kind kind, const QString &text) override;
    bool confirm(const QString &question) override;
    int choose(const QString &question, const QStringList &answers) override;
};
