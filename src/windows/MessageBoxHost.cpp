/*
 * Builds the program's message boxes and shows them modally for the message host. Every box starts
 * in plainBox, which sets the shared title, an icon, plain-text format and text with uniform line
 * ends; makeMessageBox adds OK, and makeQuestionBox adds Yes and No. The host methods parent each
 * box to whichever window is active and run it with exec. choose adds one button per answer and
 * turns the clicked button back into that answer's index.
 */
#include "windows/MessageBoxHost.h"

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace {

const QString BoxTitle = QStringLiteral("Quillstow");

std::unique_ptr<QMessageBox> plainBox(QMessageBox::Icon icon, const QString &text, QWidget *parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(BoxTitle);
    box->setIcon(icon);
    box->setTextFormat(Qt::PlainText);
    box->setText(messageBoxText(text));
    return box;
}

// Any value outside the three listed kinds falls through the switch and gets the Information icon.
QMessageBox::Icon iconOf(MessageHost::Kind kind)
{
    switch (kind) {
    case MessageHost::Kind::Information:
        return QMessageBox::Information;
    case MessageHost::Kind::Warning:
        return QMessageBox::Warning;
    case MessageHost::Kind::Error:
        return QMessageBox::Critical;
    }
    return QMessageBox::Information;
}

} // namespace

QString messageBoxText(const QString &text)
{
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Pairs are replaced before lone CRs; in the other order "a\r\nb" would become "a\n\nb", two
    // breaks instead of one.
    result.replace(u'\r', u'\n');
    return result;
}

std::unique_ptr<QMessageBox> makeMessageBox(MessageHost::Kind kind, const QString &text, QWidget *parent)
{
    auto box = plainBox(iconOf(kind), text, parent);
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}

std::unique_ptr<QMessageBox> makeQuestionBox(const QString &question, QWidget *parent)
{
    auto box = plainBox(QMessageBox::Question, question, parent);
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Yes is the default button, so Enter answers Yes.
    box->setDefaultButton(QMessageBox::Yes);
    return box;
}

void QtMessageHost::showMessage(Kind kind, const QString &text)
{
    makeMessageBox(kind, text, QApplication::activeWindow())->exec();
}

bool QtMessageHost::confirm(const QString &question)
{
    // The box is owned here and destroyed on return, after clickedButton has been read.
    const auto box = makeQuestionBox(question, QApplication::activeWindow());
    box->exec();
    // A box closed any other way (Escape, the window's close button, the end of the session) is a No.
    return box->clickedButton() == box->button(QMessageBox::Yes);
}

int QtMessageHost::choose(const QString &question, const QStringList &answers)
{
    const auto box = plainBox(QMessageBox::Question, question, QApplication::activeWindow());
    // buttons keeps the answers' order, so the index of the clicked button is the answer's index:
    // for answers {A, B, C}, a click on B gives 1, and a button not in the list gives -1.
    QList<QAbstractButton *> buttons;
    for (const QString &answer : answers)
        buttons.append(box->addButton(answer, QMessageBox::ActionRole));
    box->exec();
    // Escape or the window's close button give no answer.
    return static_cast<int>(buttons.indexOf(box->clickedButton()));
}
