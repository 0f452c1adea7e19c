#ifndef TOBRIN_MATRIX_WORK_POOL_H
#define TOBRIN_MATRIX_WORK_POOL_H

// A fixed set of threads sharing two kinds of work: jobs, each run whole by
// one thread (an ensemble member), and the short tasks of a loop (row tiles
// of one product), which any thread that has nothing else to do helps with.
// A thread whose job waits for the last tasks of its own loop helps with
// other loops meanwhile, so every thread stays busy until the last job ends.
//
// Which thread runs what changes from run to run; callers make every task
// write only its own part of the result, so the results do not.
//
// What the helpers take of the address space (which ulimit -v limits) is
// bounded and known beforehand: each has a stack of its own, mapped here
// and unmapped when the pool ends, and after configureMalloc they allocate
// from the same malloc arena as every other thread.

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

class WorkPool {
public:
    // `threads` threads in all (at least 1): the calling thread of runJobs or
    // forEach and threads - 1 helpers started here. When the system refuses
    // a thread, the pool works with those it has.
    explicit WorkPool(int threads);
    // Stops and joins the helpers. No runJobs or forEach may be running.
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Number of threads that take part, the caller included.
    int threads() const;

    // Bytes of address space each helper holds while the pool lives: its
    // stack, of the size threads get by default (the stack size limit,
    // ulimit -s), and a guard page below it.
    static double helperAddressSpace();

    // Sets up malloc so that threads reserve no address space of their own:
    // all of them allocate from one arena (glibc otherwise gives a thread
    // its own, which reserves 64 MB of address space when the thread first
    // allocates), and blocks of 128 KiB and more are mapped and unmapped one
    // by one, so that the address space held does not depend on which
    // thread frees what and when. To be called at the start of main.
    static void configureMalloc();

    // Runs job(0), ..., job(count - 1), each whole on one thread, the caller
    // included; jobs are started in index order. While jobs are running and
    // none is left to start, the caller helps with loop tasks. Returns when
    // every job has ended. A job must not throw. Not to be called from
    // within a job or task.
    void runJobs(int count, const std::function<void(int)>& job);

    // Runs task(0), ..., task(count - 1) and returns when all have ended.
    // The caller runs tasks itself; threads without other work help. May be
    // called from within a job (not from within a task). A task must not
    // throw.
    void forEach(int count, const std::function<void(int)>& task);

private:
    struct Loop {
        const std::function<void(int)>* body;
        int count;
        int next;      // first index not yet handed out
        int finished;  // indices that have ended
        bool jobs;     // a runJobs loop: each index is a long job
    };

    // Starts one more helper on a stack of its own; false when the system
    // refuses the stack or the thread.
    bool startHelper();
    static void* helperEntry(void* pool);
    void helperMain();
    // runJobs (jobs set) or forEach.
    void runLoop(int count, const std::function<void(int)>& body, bool jobs);
    // Under the lock: hands out the next index of some open loop, a job
    // before any task (jobs only when takeJobs is set). Returns false when
    // there is none.
    bool claim(bool takeJobs, Loop** loop, int* index);
    // Runs index `index` of `loop` without the lock and counts it as ended.
    void runClaimed(std::unique_lock<std::mutex>& lock, Loop* loop, int index);
    // Works until every index of `own` has ended (taking jobs too when
    // takeJobs is set).
    void workUntilDone(std::unique_lock<std::mutex>& lock, Loop* own, bool takeJobs);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Loop*> open_;  // loops with indices not yet handed out
    bool stopping_ = false;
    struct Helper {
        pthread_t thread;
        void* mapping;       // its stack with the guard page
        std::size_t mapped;  // bytes of the mapping
    };
    std::vector<Helper> helpers_;
};

#endif
