/*
 * Implements the clocks: nowDays turns any clock's now() into a day count through toDays, the
 * system clock reads the real time and a monotonic timer, and the fake clock moves both only when
 * told.
 */
#include "platform/Clock.h"

#include "platform/Conventions.h"

#include <QElapsedTimer>

double Clock::nowDays() const
{
    return toDays(now());
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::elapsedMs() const
{
    // Started on the first call, so elapsedMs counts from that call.
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

SystemClock &SystemClock::instance()
{
    static SystemClock clock;
    return clock;
}

FakeClock::FakeClock(const QDateTime &start)
    : m_now(start)
{
}

void FakeClock::advanceMs(qint64 ms)
{
    m_now = m_now.addMSecs(ms);
    m_elapsedMs += ms;
}

void FakeClock::advanceDays(double days)
{
    advanceMs(static_cast<qint64>(days * MsPerDay));
}
