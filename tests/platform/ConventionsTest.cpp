/*
 * Checks the conversions shared by the program: half-even rounding, number text with a decimal
 * comma, date-times as days counted from 30 Dec 1899, file times, locale date text,
 * hours:minutes:seconds durations and FakeClock. Most cases are tables, checked row by row, that
 * print the input on failure. Round trips check that what one function writes, its reader takes
 * back.
 */
#include "platform/Conventions.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <limits>

TEST(Conventions, RoundHalfEven)
{
    const struct
    {
        double in;
        std::int64_t out;
    } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.5001, 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
}

TEST(Conventions, FloatToTextUsesCommaAndGeneralForm)
{
    const struct
    {
        double in;
        const char *out;
    } cases[] = {
        {0, "0"},
        {1.5, "1,5"},
        {-2.25, "-2,25"},
        {30.5, "30,5"},
        {100, "100"},
        {0.1, "0,1"},
        {0.0001, "0,0001"},
        {0.00001, "0,00001"},
        {0.000001, "1E-6"},
        {1e15, "1E15"},
        {123456789012345.0, "123456789012345"},
        {1.0 / 3.0, "0,333333333333333"},
        {46372.5, "46372,5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(floatToText(c.in), QString::fromUtf8(c.out)) << c.in;
}

TEST(Conventions, TextToFloatReadsOnlyTheComma)
{
    double v = -1;
    EXPECT_TRUE(textToFloat(QStringLiteral("30,5"), v));
    EXPECT_DOUBLE_EQ(v, 30.5);
    EXPECT_TRUE(textToFloat(QStringLiteral(" -1,25E2 "), v));
    EXPECT_DOUBLE_EQ(v, -125);
    EXPECT_TRUE(textToFloat(QStringLiteral("7"), v));
    EXPECT_DOUBLE_EQ(v, 7);
    // Each of these fails and leaves v as it was: a period, empty text, two commas, an exponent
    // with no digits, a lone comma, inner spaces.
    for (const char *bad : {"30.5", "", "abc", "1,2,3", "1E", ",", "1 2"}) {
        v = 42;
        EXPECT_FALSE(textToFloat(QString::fromUtf8(bad), v)) << bad;
        EXPECT_EQ(v, 42) << bad;
    }
    // What floatToText writes reads back to the same value.
    for (double x : {1.0 / 7.0, 46372.123456789, 1e-7, 2.5e20}) {
        ASSERT_TRUE(textToFloat(floatToText(x), v)) << x;
        // The tolerance is relative, about the 15 significant digits floatToText writes.
        EXPECT_NEAR(v, x, std::abs(x) * 1e-14);
    }
}

TEST(Conventions, TextToInt64RefusesBlanks)
{
    std::int64_t v = 0;
    EXPECT_TRUE(textToInt64(QStringLiteral("-30"), v));
    EXPECT_EQ(v, -30);
    // Unlike textToFloat, no surrounding spaces are allowed.
    EXPECT_FALSE(textToInt64(QStringLiteral("30 "), v));
    EXPECT_FALSE(textToInt64(QStringLiteral(" 30"), v));
    EXPECT_FALSE(textToInt64(QStringLiteral("3a"), v));
    EXPECT_FALSE(textToInt64(QString(), v));
    // Qt's reading stops at a NUL: what follows it must not vanish unseen.
    EXPECT_FALSE(textToInt64(QStringLiteral("9") + QChar(0) + QStringLiteral("junk"), v));
    EXPECT_FALSE(textToInt64(QStringLiteral("9") + QChar(0), v));
}

TEST(Conventions, DayBasedDateTimes)
{
    EXPECT_EQ(toDays(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_DOUBLE_EQ(toDays(QDateTime(QDate(1900, 1, 1), QTime(18, 0))), 2.75);
    // The whole part gives the date and the fraction's size gives the time. So -1.25 is 29 Dec
    // (day -1) at 06:00, not 18:00 of 28 Dec.
    EXPECT_DOUBLE_EQ(toDays(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    EXPECT_EQ(fromDays(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    const QDateTime moment(QDate(2026, 12, 16), QTime(7, 48, 41, 250));
    EXPECT_EQ(fromDays(toDays(moment)), moment);
    // A fraction that rounds up to a whole day moves to the next date.
    EXPECT_EQ(fromDays(1.0 - 1e-12), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
    EXPECT_FALSE(fromDays(std::nan("")).isValid());
}

TEST(Conventions, FileTimesGoThroughLocalTime)
{
    const QDateTime local(QDate(2026, 7, 1), QTime(12, 30, 15));
    const qint64 epochSeconds = local.toSecsSinceEpoch();
    // 500000000 ns is 500 ms. The tolerance of 1e-9 days is about 86 microseconds.
    EXPECT_NEAR(fileTimeToDays(epochSeconds, 500000000), toDays(local.addMSecs(500)), 1e-9);
    std::int64_t s = 0, ns = 0;
    ASSERT_TRUE(daysToFileTime(toDays(local), s, ns));
    EXPECT_EQ(s, epochSeconds);
    EXPECT_EQ(ns, 0);

    // A file system may keep any 64-bit time: far ones stay far, in their own direction.
    const double year9999 = toDays(QDateTime(QDate(9999, 12, 31), QTime(0, 0)));
    // 2^62 seconds and the int64 maximum must land after the year 9999, and their negatives before
    // day 0.
    for (const std::int64_t far : {std::int64_t(1) << 62, std::numeric_limits<std::int64_t>::max()}) {
        EXPECT_GT(fileTimeToDays(far, 999999999), year9999) << far;
        EXPECT_LT(fileTimeToDays(-far, 0), 0.0) << far;
    }
}

TEST(Conventions, DateTimeTextInCLocale)
{
    const QLocale c = QLocale::c();
    const double t = toDays(QDateTime(QDate(2026, 3, 5), QTime(18, 0, 7)));
    EXPECT_EQ(dateTimeToText(t, c), QStringLiteral("5 Mar 2026 18:00:07"));
    // A whole number of days prints as the date alone, and day 0 is 30 Dec 1899.
    EXPECT_EQ(dateTimeToText(std::trunc(t), c), QStringLiteral("5 Mar 2026"));
    EXPECT_EQ(dateTimeToText(0, c), QStringLiteral("30 Dec 1899"));
    double back = 0;
    ASSERT_TRUE(textToDateTime(dateTimeToText(t, c), back, c));
    EXPECT_NEAR(back, t, 1e-9);
    ASSERT_TRUE(textToDateTime(QStringLiteral("5 Mar 2026"), back, c));
    EXPECT_DOUBLE_EQ(back, std::trunc(t));
    // ISO text is read as well as the locale's own form.
    ASSERT_TRUE(textToDateTime(QStringLiteral("2026-03-05T18:00:07"), back, c));
    EXPECT_NEAR(back, t, 1e-9);
    EXPECT_FALSE(textToDateTime(QStringLiteral("yesterday"), back, c));
    EXPECT_FALSE(textToDateTime(QString(), back, c));
}

TEST(Conventions, DateTimeTextWidensTwoDigitYears)
{
    for (const char *name : {"en_US", "de_DE"}) {
        const QLocale locale(QString::fromUtf8(name));
        // The locale's short date is widened to four-digit years, and its time format has no 't',
        // so the text reads back to the same moment.
        EXPECT_TRUE(shortDateFormat(locale).contains(QStringLiteral("yyyy"))) << name;
        EXPECT_FALSE(longTimeFormat(locale).contains(u't')) << name;
        const double t = toDays(QDateTime(QDate(2031, 11, 30), QTime(9, 5, 0)));
        double back = 0;
        ASSERT_TRUE(textToDateTime(dateTimeToText(t, locale), back, locale)) << name;
        EXPECT_NEAR(back, t, 1e-9) << name;
    }
}

TEST(Conventions, FakeClockMovesOnlyWhenTold)
{
    FakeClock clock(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    const double start = clock.nowDays();
    clock.advanceMs(90 * 60 * 1000);
    // 90 minutes is 1.5/24 of a day.
    EXPECT_NEAR(clock.nowDays() - start, 1.5 / 24, 1e-12);
    EXPECT_EQ(clock.elapsedMs(), 90 * 60 * 1000);
}

TEST(Conventions, DurationToText)
{
    const struct
    {
        int resolution;
        double span;
        const char *text;
    } cases[] = {
        {0, 1.5, "36:00:00"},
        {0, 0, "0:00:00"},
        {0, (41 * 3600 + 59 * 60 + 59) / SecondsPerDay, "41:59:59"},
        {0, 13 / 1440.0, "0:13:00"}, // 779.9999999999999 s in binary
        {0, 11 / SecondsPerDay, "0:00:11"},
        {0, 30.9 / SecondsPerDay, "0:00:30"}, // seconds are cut, not rounded
        {1, 30.5 / SecondsPerDay, "0:00:30,5"},
        {1, 30.99 / SecondsPerDay, "0:00:30,9"},
        {10, 30.25 / SecondsPerDay, "0:00:30,25"},
        {1, 30 / SecondsPerDay, "0:00:30"}, // a zero fraction adds nothing
        {0, 1000 / 24.0, "1000:00:00"},
        {0, -90 / SecondsPerDay, "-0:01:30"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(durationToText(c.resolution, c.span), QString::fromUtf8(c.text)) << c.text;
}

TEST(Conventions, TextToDuration)
{
    const struct
    {
        const char *text;
        double seconds;
    } accepted[] = {
        {"0:30:00", 1800},
        {"2:0:0", 7200},
        {"0:90:00", 5400},
        {"168:00:00", 7 * 86400},
        {"1000:00:00", 1000 * 3600},
        {"0:00:30,5", 30.5},
        {"1;2-3", 3723},
        {"1/2\\3", 3723},
        {"1*2'3", 3723},
        {"1\u00B42`3", 3723},
        {" 1 : 2 : 3 ", 3723},
        {"0:30:00:15", 1800}, // the third part ends at the next delimiter
        {"0:0:0", 0},
    };
    for (const auto &c : accepted) {
        double span = -1;
        ASSERT_TRUE(textToDuration(QString::fromUtf8(c.text), span)) << c.text;
        EXPECT_NEAR(span * SecondsPerDay, c.seconds, 1e-6) << c.text;
    }

    // These fail and set span to 0: fewer than three parts, letters, an empty seconds part, a
    // period as decimal point, a comma in the hours.
    for (const char *bad : {"", "1:30", "90", "a:b:c", "1:2:x", "1:2:", "0:00:30.5", "1,5:0:0"}) {
        double span = -1;
        EXPECT_FALSE(textToDuration(QString::fromUtf8(bad), span)) << bad;
        EXPECT_EQ(span, 0) << bad;
    }

    // What the scheduler shows for an interval reads back to the same text.
    double span = 0;
    // Reading 0:13:00 and writing it at resolution 0 must give back the same text, despite the
    // binary error shown in the table above.
    ASSERT_TRUE(textToDuration(QStringLiteral("0:13:00"), span));
    EXPECT_EQ(durationToText(0, span), QStringLiteral("0:13:00"));
    ASSERT_TRUE(textToDuration(QStringLiteral("0:00:30,5"), span));
    EXPECT_EQ(durationToText(1, span), QStringLiteral("0:00:30,5"));
}
