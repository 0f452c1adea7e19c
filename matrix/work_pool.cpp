#include "matrix/work_pool.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace {

std::size_t pageBytes() {
    long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

// The stack size a thread gets by default, in whole pages.
std::size_t helperStackBytes() {
    std::size_t size = 0;
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) == 0) {
        if (pthread_attr_getstacksize(&attr, &size) != 0) size = 0;
        pthread_attr_destroy(&attr);
    }
    if (size == 0) size = std::size_t{8} << 20;
    const std::size_t page = pageBytes();
    return (size + page - 1) / page * page;
}

}  // namespace

double WorkPool::helperAddressSpace() {
    return static_cast<double>(helperStackBytes() + pageBytes());
}

void WorkPool::configureMalloc() {
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

WorkPool::WorkPool(int threads) {
    if (threads > 1) helpers_.reserve(threads - 1);
    for (int t = 1; t < threads; t++) {
        if (!startHelper()) break;
    }
}

bool WorkPool::startHelper() {
    // The stack is mapped here rather than by the thread library, which
    // keeps the stacks of ended threads for reuse: unmapped with the pool,
    // it holds no address space after the pool.
    const std::size_t page = pageBytes();
    const std::size_t stack = helperStackBytes();
    const std::size_t mapped = stack + page;
    void* mapping = mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) return false;
    // The lowest page stops a stack that overflows.
    bool started = mprotect(mapping, page, PROT_NONE) == 0;
    pthread_attr_t attr;
    if (started) started = pthread_attr_init(&attr) == 0;
    if (started) {
        pthread_t thread;
        started = pthread_attr_setstack(&attr, static_cast<char*>(mapping) + page, stack) == 0 &&
                  pthread_create(&thread, &attr, &WorkPool::helperEntry, this) == 0;
        pthread_attr_destroy(&attr);
        if (started) helpers_.push_back(Helper{thread, mapping, mapped});
    }
    if (!started) munmap(mapping, mapped);
    return started;
}

void* WorkPool::helperEntry(void* pool) {
    static_cast<WorkPool*>(pool)->helperMain();
    return nullptr;
}

WorkPool::~WorkPool() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (Helper& helper : helpers_) {
        pthread_join(helper.thread, nullptr);
        munmap(helper.mapping, helper.mapped);
    }
}

int WorkPool::threads() const {
    return static_cast<int>(helpers_.size()) + 1;
}

bool WorkPool::claim(bool takeJobs, Loop** loop, int* index) {
    // A job not yet started comes first: each job then has a thread of its
    // own as long as there are threads. Otherwise a task of the loop with
    // the most indices left, so that helpers spread over the running jobs.
    Loop* best = nullptr;
    for (Loop* l : open_) {
        if (l->jobs) {
            if (takeJobs) {
                best = l;
                break;
            }
            continue;
        }
        if (best == nullptr || l->count - l->next > best->count - best->next) best = l;
    }
    if (best == nullptr) return false;
    *loop = best;
    *index = best->next++;
    if (best->next == best->count) open_.erase(std::find(open_.begin(), open_.end(), best));
    return true;
}

void WorkPool::runClaimed(std::unique_lock<std::mutex>& lock, Loop* loop, int index) {
    lock.unlock();
    (*loop->body)(index);
    lock.lock();
    if (++loop->finished == loop->count) changed_.notify_all();
}

void WorkPool::helperMain() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        Loop* loop;
        int index;
        if (claim(true, &loop, &index)) {
            runClaimed(lock, loop, index);
        } else if (stopping_) {
            return;
        } else {
            changed_.wait(lock);
        }
    }
}

void WorkPool::workUntilDone(std::unique_lock<std::mutex>& lock, Loop* own, bool takeJobs) {
    while (own->finished < own->count) {
        Loop* loop;
        int index;
        if (own->next < own->count) {
            // The loop's own indices before anyone else's.
            loop = own;
            index = own->next++;
            if (own->next == own->count) open_.erase(std::find(open_.begin(), open_.end(), own));
            runClaimed(lock, loop, index);
        } else if (claim(takeJobs, &loop, &index)) {
            runClaimed(lock, loop, index);
        } else {
            changed_.wait(lock);
        }
    }
}

void WorkPool::runJobs(int count, const std::function<void(int)>& job) {
    runLoop(count, job, true);
}

void WorkPool::forEach(int count, const std::function<void(int)>& task) {
    runLoop(count, task, false);
}

void WorkPool::runLoop(int count, const std::function<void(int)>& body, bool jobs) {
    if (count <= 0) return;
    // Alone, or a single task: nothing to share.
    if (helpers_.empty() || (!jobs && count == 1)) {
        for (int i = 0; i < count; i++) body(i);
        return;
    }
    Loop loop{&body, count, 0, 0, jobs};
    std::unique_lock<std::mutex> lock(mutex_);
    open_.push_back(&loop);
    changed_.notify_all();
    workUntilDone(lock, &loop, jobs);
}
