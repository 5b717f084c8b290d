#pragma once

// The signals that ask a program to end (Ctrl-C, SIGTERM, and for the desktop program SIGHUP) treated as
// a polite request: the first one is noted for the program to act on (the runner aborts its run, the
// desktop program ends its session), a second one ends the process at once, as the default action does.

#include <QObject>

#include <csignal>
#include <initializer_list>

class QSocketNotifier;

void installInterruptHandlers(std::initializer_list<int> signalNumbers = {SIGINT, SIGTERM});
bool interruptRequested();

// Brings a noted signal into the event loop: interrupted() is emitted there when one arrived. Create it
// after installInterruptHandlers.
class InterruptNotifier : public QObject
{
    Q_OBJECT

public:
    explicit InterruptNotifier(QObject *parent = nullptr);

signals:
    void interrupted();

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};
