#pragma once

#include <QtGlobal>

#include <deque>

// When a transfer has become too slow: it fails once fewer than minimumBytes arrived in the last
// windowMs (the first window starts with the transfer). Times are milliseconds of a monotonic clock.
class MinimumRateDeadline
{
public:
    MinimumRateDeadline(qint64 startMs, qint64 windowMs, qint64 minimumBytes);

    void received(qint64 nowMs, qint64 bytes);
    // The moment the transfer is too slow unless more bytes arrive before it.
    qint64 deadlineMs() const;

private:
    struct Arrival
    {
        qint64 timeMs;
        qint64 total; // bytes received up to and including this arrival
    };

    qint64 m_windowMs;
    qint64 m_minimumBytes;
    qint64 m_total = 0;
    // From the earliest arrival that still counts for the window to the latest.
    std::deque<Arrival> m_arrivals;
};
