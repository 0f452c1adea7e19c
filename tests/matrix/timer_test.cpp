// Wall-clock stopwatch.

#include "matrix/util.h"

#include <gtest/gtest.h>

#include <sys/time.h>

namespace {

// Sets both timevals by hand, so time() must take stop minus start from the whole seconds and the
// microseconds together. For example, 10.900000 to 11.100000 borrows a second: (11 - 10) + (100000
// - 900000) / 1e6 = 0.2. A stop before the start gives a negative result, and seconds past 32 bits
// must not wrap.
TEST(TimerTest, DifferenceOfSecondsAndMicroseconds) {
    struct Case {
        const char* name;
        long startSec, startUsec, stopSec, stopUsec;
        double seconds;
    };
    const Case cases[] = {
        {"microsecond borrow", 10, 900000, 11, 100000, 0.2},
        {"same second", 5, 250000, 5, 750000, 0.5},
        {"whole seconds", 100, 0, 103, 0, 3.0},
        {"zero", 7, 123, 7, 123, 0.0},
        {"one microsecond", 0, 999999, 1, 0, 0.000001},
        {"clock went back", 20, 0, 19, 500000, -0.5},
        {"beyond 32-bit seconds", 1, 0, 5000000000L, 0, 4999999999.0},
    };
    for (const Case& c : cases) {
        Timer t;
        t.startTime.tv_sec = c.startSec;
        t.startTime.tv_usec = c.startUsec;
        t.stopTime.tv_sec = c.stopSec;
        t.stopTime.tv_usec = c.stopUsec;
        EXPECT_NEAR(t.time(), c.seconds, 1e-9) << c.name;
        // Reading the time leaves the timer unchanged.
        EXPECT_EQ(t.startTime.tv_sec, c.startSec);
        EXPECT_EQ(t.stopTime.tv_usec, c.stopUsec);
        // A second reading must give the same value, since time() changes neither field.
        EXPECT_NEAR(t.time(), c.seconds, 1e-9) << c.name;
    }
}

// gettimeofday never yields -1 microseconds, so a field that start or stop leaves unwritten fails
// the checks below. The two clock readings taken around the calls bound the seconds.
TEST(TimerTest, StartAndStopReadTheWallClock) {
    Timer t;
    t.startTime.tv_sec = 0;
    t.startTime.tv_usec = -1;
    t.stopTime.tv_sec = 0;
    t.stopTime.tv_usec = -1;
    timeval before, after;
    gettimeofday(&before, nullptr);
    t.start();
    t.stop();
    gettimeofday(&after, nullptr);
    EXPECT_GE(t.startTime.tv_sec, before.tv_sec);
    EXPECT_LE(t.startTime.tv_sec, after.tv_sec);
    EXPECT_GE(t.stopTime.tv_sec, before.tv_sec);
    EXPECT_LE(t.stopTime.tv_sec, after.tv_sec);
    EXPECT_GE(t.startTime.tv_usec, 0);
    EXPECT_GE(t.stopTime.tv_usec, 0);
    EXPECT_LT(t.stopTime.tv_usec, 1000000);
}

}  // namespace
