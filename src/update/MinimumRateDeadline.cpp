#include "update/MinimumRateDeadline.h"

MinimumRateDeadline::MinimumRateDeadline(qint64 startMs, qint64 windowMs, qint64 minimumBytes)
    : m_windowMs(windowMs), m_minimumBytes(minimumBytes)
{
    m_arrivals.push_back({startMs, 0});
}

void MinimumRateDeadline::received(qint64 nowMs, qint64 bytes)
{
    if (bytes <= 0)
        return;
    m_total += bytes;
    m_arrivals.push_back({nowMs, m_total});
    // With no more bytes, the window first holds too few once it has passed the earliest arrival that
    // lifted the total above (total - minimum): older arrivals no longer matter.
    while (m_arrivals.size() > 1 && m_arrivals.front().total <= m_total - m_minimumBytes)
        m_arrivals.pop_front();
}

qint64 MinimumRateDeadline::deadlineMs() const
{
    return m_arrivals.front().timeMs + m_windowMs;
}
