// Wall-clock stopwatch.

#include <cstddef>
#include <cstdint>

#include "matrix/util.h"

void Timer::start() {
    gettimeofday(&startTime, nullptr);
}

void Timer::stop() {
    gettimeofday(&stopTime, nullptr);
}

double Timer::time() {
    // The microsecond difference may be negative; the sum is still right.
    int64_t sec = static_cast<int64_t>(stopTime.tv_sec) - static_cast<int64_t>(startTime.tv_sec);
    int64_t usec = static_cast<int64_t>(stopTime.tv_usec) - static_cast<int64_t>(startTime.tv_usec);
    return static_cast<double>(sec) + static_cast<double>(usec) / 1000000.0;
}
