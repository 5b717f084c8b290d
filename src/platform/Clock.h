#pragma once

#include <QDateTime>

// Every "now" of the program goes through a clock, so schedules, durations and archive names can be
// tested without sleeping.
class Clock
{
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;        // local time
    virtual qint64 elapsedMs() const = 0;     // monotonic milliseconds, for durations and time-outs

    double nowDays() const;                    // now() as a day-based date-time
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    qint64 elapsedMs() const override;

    // The clock of the running program; code that is tested takes a Clock& instead of calling this.
    static SystemClock &instance();
};

// A clock that only moves when told to.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(const QDateTime &start = QDateTime(QDate(2026, 1, 1), QTime(12, 0)));

    QDateTime now() const override { return m_now; }
    qint64 elapsedMs() const override { return m_elapsedMs; }

    void set(const QDateTime &moment) { m_now = moment; }
    void advanceMs(qint64 ms);
    void advanceDays(double days);

private:
    QDateTime m_now;
    qint64 m_elapsedMs = 0;
};
