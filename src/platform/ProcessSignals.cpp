#include "platform/ProcessSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_interrupted = 0;
// The self-pipe: the handler writes one byte, the event loop reads it. -1 until installed.
int g_wakeRead = -1;
int g_wakeWrite = -1;

extern "C" void noteInterrupt(int)
{
    const int savedErrno = errno;
    g_interrupted = 1;
    if (g_wakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(g_wakeWrite, &byte, 1);
    }
    errno = savedErrno;
}

void openWakePipe()
{
    if (g_wakeRead >= 0)
        return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_wakeRead = fds[0];
    g_wakeWrite = fds[1];
}

} // namespace

void installInterruptHandlers(std::initializer_list<int> signalNumbers)
{
    openWakePipe();
    struct sigaction action = {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a question waiting on the terminal returns at once. SA_RESETHAND: a second signal
    // takes the default way out.
    action.sa_flags = SA_RESETHAND;
    for (const int number : signalNumbers)
        sigaction(number, &action, nullptr);
}

bool interruptRequested()
{
    return g_interrupted != 0;
}

InterruptNotifier::InterruptNotifier(QObject *parent) : QObject(parent)
{
    if (g_wakeRead < 0)
        return;
    m_notifier = new QSocketNotifier(g_wakeRead, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InterruptNotifier::drain);
}

void InterruptNotifier::drain()
{
    char bytes[16];
    bool any = false;
    while (read(g_wakeRead, bytes, sizeof bytes) > 0)
        any = true;
    if (any)
        emit interrupted();
}
