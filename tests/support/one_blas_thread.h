#ifndef TOBRIN_TESTS_SUPPORT_ONE_BLAS_THREAD_H
#define TOBRIN_TESTS_SUPPORT_ONE_BLAS_THREAD_H

#include <cblas.h>

// Puts the BLAS on one thread for the life of the object and restores its
// thread count afterwards: the setting in which the tool runs, and in which
// the fast products and the shortcuts of the ensemble keep every bit.
class OneBlasThread {
public:
    OneBlasThread() : saved_(openblas_get_num_threads()) { openblas_set_num_threads(1); }
    ~OneBlasThread() { openblas_set_num_threads(saved_); }
    OneBlasThread(const OneBlasThread&) = delete;
    OneBlasThread& operator=(const OneBlasThread&) = delete;

private:
    int saved_;
};

#endif
