#include "matrix/work_pool.h"

#include <algorithm>
#include <system_error>

WorkPool::WorkPool(int threads) {
    for (int t = 1; t < threads; t++) {
        try {
            helpers_.emplace_back(&WorkPool::helperMain, this);
        } catch (const std::system_error&) {
            break;
        }
    }
}

WorkPool::~WorkPool() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : helpers_) t.join();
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
