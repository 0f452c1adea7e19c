// The work pool: every index of a loop or a set of jobs runs exactly once,
// jobs run their own loops while other threads help, a pool of any size
// (one thread included) does all the work before returning, sleeping
// helpers wake up for each new loop, a guard page lies below each helper's
// stack, and the helpers hold no more address space than the pool counts for
// them.

#include "matrix/work_pool.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"

namespace {

class WorkPoolSizes : public testing::TestWithParam<int> {};

TEST_P(WorkPoolSizes, ForEachRunsEveryIndexOnce) {
    WorkPool pool(GetParam());
    EXPECT_GE(pool.threads(), 1);
    EXPECT_LE(pool.threads(), GetParam() < 1 ? 1 : GetParam());
    for (int count : {0, 1, 2, 7, 300}) {
        std::vector<std::atomic<int>> runs(count);
        pool.forEach(count, [&](int i) { runs[i].fetch_add(1); });
        for (int i = 0; i < count; i++) EXPECT_EQ(runs[i].load(), 1) << "count " << count << " index " << i;
    }
}

// Jobs of unequal length, each running several loops of its own one after
// another, as the ensemble members do; each loop's results are complete when
// its forEach returns.
TEST_P(WorkPoolSizes, JobsRunTheirLoopsToTheEnd) {
    WorkPool pool(GetParam());
    const int jobs = 9;
    std::vector<std::atomic<int>> jobRuns(jobs);
    std::vector<int> complete(jobs, 0);
    pool.runJobs(jobs, [&](int j) {
        jobRuns[j].fetch_add(1);
        const int tiles = 1 + 5 * j;
        for (int round = 0; round < 20; round++) {
            std::vector<int> out(tiles, -1);
            pool.forEach(tiles, [&](int t) { out[t] = t * round; });
            bool whole = true;
            for (int t = 0; t < tiles; t++) whole = whole && out[t] == t * round;
            complete[j] += whole ? 1 : 0;
        }
    });
    for (int j = 0; j < jobs; j++) {
        EXPECT_EQ(jobRuns[j].load(), 1) << "job " << j;
        EXPECT_EQ(complete[j], 20) << "job " << j;
    }
    pool.runJobs(0, [&](int) { ADD_FAILURE() << "no job to run"; });
}

INSTANTIATE_TEST_SUITE_P(Threads, WorkPoolSizes, testing::Values(0, 1, 2, 3, 8, 16));

// With fewer jobs than threads, the threads left over help with the jobs'
// loops: more than one thread runs the tasks of a single job.
TEST(WorkPoolSharing, IdleThreadsHelpARunningJob) {
    WorkPool pool(4);
    if (pool.threads() < 2) GTEST_SKIP() << "no helper thread could be started";
    std::set<std::thread::id> seen;
    std::mutex lock;
    pool.runJobs(1, [&](int) {
        for (int round = 0; round < 200 && seen.size() < 2; round++) {
            pool.forEach(64, [&](int) {
                {
                    std::lock_guard<std::mutex> guard(lock);
                    seen.insert(std::this_thread::get_id());
                }
                std::this_thread::yield();
            });
        }
    });
    EXPECT_GE(seen.size(), 2u);
}

// A new loop or set of jobs wakes the sleeping helper: on a pool of two the
// caller takes index 0, which waits for index 1 to start, and only the helper
// can start it meanwhile. A helper left asleep shows as index 0 giving up
// after a few seconds (the caller then runs index 1 itself, so nothing
// hangs). The pause before each loop lets the helper fall asleep (after its
// start, or after the previous loop's end woke it): it makes a missing
// wake-up show and cannot make the test fail by itself.
TEST(WorkPoolSharing, ANewLoopWakesTheSleepingHelper) {
    WorkPool pool(2);
    if (pool.threads() < 2) GTEST_SKIP() << "no helper thread could be started";
    for (bool jobs : {false, true}) {
        for (int round = 0; round < 2; round++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::mutex lock;
            std::condition_variable started;
            bool secondStarted = false;
            bool firstSawSecond = false;
            auto body = [&](int i) {
                std::unique_lock<std::mutex> guard(lock);
                if (i == 1) {
                    secondStarted = true;
                    started.notify_all();
                } else {
                    firstSawSecond = started.wait_for(guard, std::chrono::seconds(5), [&] { return secondStarted; });
                }
            };
            if (jobs) {
                pool.runJobs(2, body);
            } else {
                pool.forEach(2, body);
            }
            EXPECT_TRUE(firstSawSecond) << (jobs ? "runJobs" : "forEach") << ", round " << round;
        }
    }
}

// Below each helper's stack lies a guard page: a helper that writes just
// below the lowest byte of its stack ends the process by SIGSEGV instead of
// writing into whatever lies there. In a child process, on a pool of two:
// the caller's job waits for the helper to start the other one.
TEST(WorkPoolStacks, AGuardPageLiesBelowEachHelpersStack) {
    const int noHelper = 12;
    testsupport::RunResult r = testsupport::runInChild([] {
        // Ends the process itself, also in a sanitizer's build.
        signal(SIGSEGV, SIG_DFL);
        WorkPool pool(2);
        if (pool.threads() < 2) return noHelper;
        const pthread_t caller = pthread_self();
        std::mutex lock;
        std::condition_variable started;
        bool helperStarted = false;
        pool.runJobs(2, [&](int) {
            if (pthread_equal(pthread_self(), caller)) {
                std::unique_lock<std::mutex> guard(lock);
                started.wait_for(guard, std::chrono::seconds(5), [&] { return helperStarted; });
                return;
            }
            {
                std::lock_guard<std::mutex> guard(lock);
                helperStarted = true;
            }
            started.notify_all();
            pthread_attr_t attr;
            void* lowest = nullptr;
            std::size_t size = 0;
            if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
            int got = pthread_attr_getstack(&attr, &lowest, &size);
            pthread_attr_destroy(&attr);
            if (got != 0) return;
            volatile char* below = static_cast<char*>(lowest) - 1;
            *below = 1;
        });
        // The write went through, or no helper ran a job.
        return 13;
    });
    if (r.exited && r.status == noHelper) GTEST_SKIP() << "no helper thread could be started";
    ASSERT_FALSE(r.exited) << "status " << r.status;
    EXPECT_EQ(r.signal, SIGSEGV);
}

// In a child process with malloc set up as the tool sets it, under a limit
// of the address space that leaves room for what the pool counts for its
// helpers, one 16 MiB block per thread and a margin of 32 MiB: a pool of
// eight threads (whatever the processors) starts every helper, and each
// thread allocates its block while all the others hold theirs. A helper
// whose first allocation reserved an arena of its own (64 MiB) would leave
// too little room for the blocks. After the pool has ended, its helpers
// hold nothing: their stacks are not kept for threads to come.
TEST(WorkPoolAddressSpace, HelpersHoldOnlyWhatIsCounted) {
#if defined(TOBRIN_TEST_SANITIZER_SHADOW)
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
#endif
    testsupport::RunResult r = testsupport::runInChild([] {
        WorkPool::configureMalloc();
        const int threads = 8;
        const std::size_t block = std::size_t{16} << 20;
        const double mib = 1 << 20;
        const double before = testsupport::addressSpaceHeld();
        const double limit =
            before + (threads - 1) * WorkPool::helperAddressSpace() + threads * static_cast<double>(block) + 32 * mib;
        if (int failed = testsupport::lowerAddressSpaceLimit(limit)) return failed;
        {
            WorkPool pool(threads);
            if (pool.threads() != threads) return 12;
            // Each job waits for all to have started, so that every thread
            // runs one and none allocates before all are running.
            std::mutex lock;
            std::condition_variable arrived;
            int started = 0;
            std::vector<std::unique_ptr<char[]>> blocks(threads);
            std::atomic<int> failures{0};
            pool.runJobs(threads, [&](int job) {
                {
                    std::unique_lock<std::mutex> guard(lock);
                    started++;
                    arrived.notify_all();
                    if (!arrived.wait_for(guard, std::chrono::seconds(10), [&] { return started == threads; })) {
                        failures++;
                    }
                }
                try {
                    blocks[job].reset(new char[block]);
                    blocks[job][block - 1] = 1;
                } catch (const std::bad_alloc&) {
                    failures++;
                }
            });
            if (failures.load() != 0) return 13;
        }
        if (testsupport::addressSpaceHeld() > before + 4 * mib) return 14;
        return 0;
    });
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    if (r.status == testsupport::kChildCannotLimit) GTEST_SKIP() << "the hard limit of the address space is too low";
    EXPECT_EQ(r.status, 0);
}

}  // namespace
