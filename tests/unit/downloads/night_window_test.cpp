// The night window: open or closed at a local time, and when it must be looked at again.
#include <gtest/gtest.h>

#include "downloads/night_window.h"

namespace {

constexpr qint64 kHour = 3600 * 1000;
constexpr qint64 kMinute = 60 * 1000;

struct WindowCase {
    const char* name;
    int from, till;
    QTime now;
    bool open;
    qint64 nextMs;
};

class NightWindowTable : public ::testing::TestWithParam<WindowCase> {};

TEST_P(NightWindowTable, OpensAndSchedulesTheNextLook)
{
    const WindowCase& c = GetParam();
    const QDateTime now(QDate(2026, 3, 10), c.now);
    const NightWindow w = EvaluateNightWindow(now, c.from, c.till);
    EXPECT_EQ(w.open, c.open);
    EXPECT_EQ(w.nextMs, c.nextMs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NightWindowTable,
    ::testing::Values(
        // inside: open, look again one second after the closing hour
        WindowCase{"OneToFiveAtThree", 1, 5, QTime(3, 0), true, 2 * kHour + 1000},
        // after the window: closed until one second after tomorrow's opening
        WindowCase{"OneToFiveAtSix", 1, 5, QTime(6, 0), false, 19 * kHour + 1000},
        // before the window: closed until one second after today's opening
        WindowCase{"OneToFiveAtHalfPastMidnight", 1, 5, QTime(0, 30), false, 30 * kMinute + 1000},
        // the opening hour itself belongs to the window, the closing hour does not
        WindowCase{"OneToFiveAtOne", 1, 5, QTime(1, 0), true, 4 * kHour + 1000},
        WindowCase{"OneToFiveAtFive", 1, 5, QTime(5, 0), false, 20 * kHour + 1000},
        // till 24 closes at midnight at the end of the day
        WindowCase{"TwentyTwoToMidnightAtTwentyThree", 22, 24, QTime(23, 0), true, 1 * kHour + 1000},
        WindowCase{"TwentyTwoToMidnightAtAlmostMidnight", 22, 24, QTime(23, 59, 59, 500), true, 1500},
        WindowCase{"TwentyTwoToMidnightAtNoon", 22, 24, QTime(12, 0), false, 10 * kHour + 1000},
        // the whole day
        WindowCase{"AllDay", 0, 24, QTime(0, 0), true, 24 * kHour + 1000}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

}  // namespace
