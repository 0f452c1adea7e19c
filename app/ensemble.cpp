#include <sched.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "app/ensemble_internal.h"
#include "app/tobrin.h"
#include "clustering/algorithms.h"
#include "clustering/clustering.h"
#include "clustering/nmf_internal.h"
#include "matrix/matrix.h"
#include "matrix/util.h"

void buildEnsembleMemberWith(Matrix* similarity, int n, int k, int maxIterations, double beta,
                             GramProductForm form, double** basis) {
    HardClustering* clustering = initOrderedClustering(n, k);
    clusterKernelKMeans(similarity, clustering, maxIterations);

    // The NMF starts from the hard partition, lifted off zero so that the
    // multiplicative updates can move every entry.
    DenseMatrix* factor = new DenseMatrix(n, k);
    buildPartitionMatrix(clustering, factor);
    factor->add(0.01);
    delete clustering;

    clusterNMFSymmetricWith(similarity, maxIterations, beta, factor, form);

    for (int j = 0; j < k; j++) {
        double* v = new double[n];
        for (int i = 0; i < n; i++) v[i] = factor->get(i, j);
        basis[j] = v;
    }
    delete factor;
}

void buildEnsembleMember(Matrix* similarity, int n, int k, int maxIterations, double beta,
                         double** basis) {
    buildEnsembleMemberWith(similarity, n, k, maxIterations, beta, GramProductForm::Blocked,
                            basis);
}

EnsembleSettings fastEnsembleSettings() {
    EnsembleSettings s;
    s.threads = 0;
    s.reuseEqualMembers = true;
    s.distinctMetaSimilarity = true;
    s.gramProduct = GramProductForm::Blocked;
    return s;
}

EnsembleSettings plainEnsembleSettings() {
    EnsembleSettings s;
    s.threads = 1;
    s.reuseEqualMembers = false;
    s.distinctMetaSimilarity = false;
    s.gramProduct = GramProductForm::Materialised;
    return s;
}

int availableProcessors() {
    // The affinity mask counts what the process may use (taskset, cgroups
    // pinning); the machine's count is the fallback.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    unsigned int machine = std::thread::hardware_concurrency();
    return machine > 0 ? static_cast<int>(machine) : 1;
}

namespace {

void printDot() {
    putchar('.');
    fflush(stdout);
}

// One computation of a member's basis vectors. Its vectors go to the slots
// of its first member; the other members it stands for get copies.
struct MemberJob {
    int k;
    int firstMember;
};

// What the threads share while the members are built. Jobs are taken in
// the order of `order` through the atomic `next`; a finished job is marked
// in `done` under `lock`, and `ready` wakes the thread that places the
// members. Each job writes only the slots of its first member.
struct EnsembleRun {
    Matrix* similarity;
    int n;
    int maxIterations;
    double beta;
    GramProductForm form;
    double** vectors;
    const int* offsetOf;  // by member: its first slot in vectors
    const MemberJob* jobs;
    const int* order;
    int jobCount;

    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex lock;
    std::condition_variable ready;
    bool* done;  // by job; read and written under lock
};

// Takes the next job and builds it. Returns false when no job was left to
// take or the run has failed.
bool runNextJob(EnsembleRun* run) {
    if (run->failed.load()) return false;
    int taken = run->next.fetch_add(1);
    if (taken >= run->jobCount) return false;
    int job = run->order[taken];
    const MemberJob& j = run->jobs[job];
    bool ok = true;
    try {
        buildEnsembleMemberWith(run->similarity, run->n, j.k, run->maxIterations, run->beta,
                                run->form, run->vectors + run->offsetOf[j.firstMember]);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    {
        std::lock_guard<std::mutex> guard(run->lock);
        if (ok) {
            run->done[job] = true;
        } else {
            run->failed.store(true);
        }
    }
    run->ready.notify_all();
    return ok;
}

void runJobs(EnsembleRun* run) {
    while (runNextJob(run)) {
    }
}

// Walks the members in order from *nextMember on and gives each the vectors
// of its job: nothing to do for the job's first member, copies for the
// others. Writes the dot of every member that is a multiple of 25 before
// that member is placed (*dottedMember remembers the last one). Stops at the
// first member whose job is not done yet, or waits for it when `wait` is
// set. Returns false when the run has failed.
bool placeReadyMembers(EnsembleRun* run, int members, const int* jobOf, int* nextMember,
                       int* dottedMember, bool wait) {
    const int n = run->n;
    while (*nextMember < members) {
        int member = *nextMember;
        if (member % 25 == 0 && *dottedMember != member) {
            printDot();
            *dottedMember = member;
        }
        int job = jobOf[member];
        {
            std::unique_lock<std::mutex> guard(run->lock);
            if (wait) {
                run->ready.wait(guard, [&] { return run->done[job] || run->failed.load(); });
            }
            if (run->failed.load()) return false;
            if (!run->done[job]) return true;
        }
        const MemberJob& j = run->jobs[job];
        if (member != j.firstMember) {
            double** from = run->vectors + run->offsetOf[j.firstMember];
            double** to = run->vectors + run->offsetOf[member];
            for (int c = 0; c < j.k; c++) {
                double* v = new double[n];
                if (n > 0) std::memcpy(v, from[c], static_cast<std::size_t>(n) * sizeof(double));
                to[c] = v;
            }
        }
        (*nextMember)++;
    }
    return true;
}

// The plain loop: members one after another, each built from scratch.
void buildMembersInOrder(const EnsembleSettings& settings, Matrix* similarity, int members,
                         const int* kValues, int maxIterations, double beta, double** vectors) {
    int n = similarity->rows;
    int next = 0;
    for (int member = 0; member < members; member++) {
        if (member % 25 == 0) printDot();
        int k = kValues[member];
        buildEnsembleMemberWith(similarity, n, k, maxIterations, beta, settings.gramProduct,
                                vectors + next);
        next += k;
    }
}

}  // namespace

void buildEnsembleBasis(const EnsembleSettings& settings, Matrix* similarity, int members,
                        const int* kValues, int maxIterations, double beta, double** vectors) {
    int m = 0;
    for (int i = 0; i < members; i++) m += kValues[i];
    for (int j = 0; j < m; j++) vectors[j] = nullptr;

    int threads = settings.threads > 0 ? settings.threads : availableProcessors();
    if (threads <= 1 && !settings.reuseEqualMembers) {
        try {
            buildMembersInOrder(settings, similarity, members, kValues, maxIterations, beta,
                                vectors);
        } catch (const std::bad_alloc&) {
            for (int j = 0; j < m; j++) {
                delete[] vectors[j];
                vectors[j] = nullptr;
            }
            throw;
        }
        return;
    }

    int* offsetOf = nullptr;
    int* jobOf = nullptr;
    MemberJob* jobs = nullptr;
    int* order = nullptr;
    bool* done = nullptr;
    std::thread* helpers = nullptr;
    int started = 0;
    bool failed = false;
    EnsembleRun run;
    try {
        offsetOf = new int[members > 0 ? members : 1];
        jobOf = new int[members > 0 ? members : 1];
        int offset = 0;
        for (int i = 0; i < members; i++) {
            offsetOf[i] = offset;
            offset += kValues[i];
        }

        // Jobs: one per distinct k (its first member computes it), or one per
        // member without reuse.
        jobs = new MemberJob[members > 0 ? members : 1];
        int jobCount = 0;
        if (settings.reuseEqualMembers) {
            int* byK = new int[members > 0 ? members : 1];
            for (int i = 0; i < members; i++) byK[i] = i;
            std::sort(byK, byK + members, [kValues](int a, int b) {
                return kValues[a] != kValues[b] ? kValues[a] < kValues[b] : a < b;
            });
            for (int p = 0; p < members; p++) {
                int member = byK[p];
                if (p == 0 || kValues[member] != kValues[byK[p - 1]]) {
                    jobs[jobCount].k = kValues[member];
                    jobs[jobCount].firstMember = member;
                    jobCount++;
                }
                jobOf[member] = jobCount - 1;
            }
            delete[] byK;
        } else {
            for (int i = 0; i < members; i++) {
                jobs[i].k = kValues[i];
                jobs[i].firstMember = i;
                jobOf[i] = i;
            }
            jobCount = members;
        }

        // Largest k first, so that the longest jobs do not start last; the
        // results land in fixed slots, so the order changes no value.
        order = new int[jobCount > 0 ? jobCount : 1];
        for (int t = 0; t < jobCount; t++) order[t] = t;
        std::sort(order, order + jobCount, [jobs](int a, int b) {
            return jobs[a].k != jobs[b].k ? jobs[a].k > jobs[b].k
                                          : jobs[a].firstMember < jobs[b].firstMember;
        });
        done = new bool[jobCount > 0 ? jobCount : 1];
        for (int t = 0; t < jobCount; t++) done[t] = false;

        run.similarity = similarity;
        run.n = similarity->rows;
        run.maxIterations = maxIterations;
        run.beta = beta;
        run.form = settings.gramProduct;
        run.vectors = vectors;
        run.offsetOf = offsetOf;
        run.jobs = jobs;
        run.order = order;
        run.jobCount = jobCount;
        run.done = done;

        if (threads > jobCount) threads = jobCount;
        if (threads > 1) {
            helpers = new std::thread[threads - 1];
            for (int t = 0; t < threads - 1; t++) {
                try {
                    helpers[t] = std::thread(runJobs, &run);
                } catch (const std::system_error&) {
                    // Fewer threads do the same work.
                    break;
                }
                started++;
            }
        }
    } catch (const std::bad_alloc&) {
        failed = true;
        run.failed.store(true);
    }

    // This thread builds members too and, after each, places the members
    // whose vectors are ready, so that the dots follow the progress.
    if (!failed) {
        int nextMember = 0;
        int dottedMember = -1;
        try {
            bool ok = placeReadyMembers(&run, members, jobOf, &nextMember, &dottedMember, false);
            while (ok && runNextJob(&run)) {
                ok = placeReadyMembers(&run, members, jobOf, &nextMember, &dottedMember, false);
            }
            if (ok) {
                ok = placeReadyMembers(&run, members, jobOf, &nextMember, &dottedMember, true);
            }
            failed = !ok;
        } catch (const std::bad_alloc&) {
            failed = true;
            {
                std::lock_guard<std::mutex> guard(run.lock);
                run.failed.store(true);
            }
        }
    }

    for (int t = 0; t < started; t++) helpers[t].join();
    delete[] helpers;
    delete[] done;
    delete[] order;
    delete[] jobs;
    delete[] jobOf;
    delete[] offsetOf;
    if (failed) {
        for (int j = 0; j < m; j++) {
            delete[] vectors[j];
            vectors[j] = nullptr;
        }
        throw std::bad_alloc();
    }
}

void clusterEnsembleNMFWith(const EnsembleSettings& settings, Matrix* similarity, char** ids,
                            int members, int kMin, int kMax, int maxIterations, double beta,
                            char* outFile, int maxLeaves) {
    int n = similarity->rows;
    printf("Initializing base clustering algorithm (beta=%.2f,maxIterations=%d)...\n", beta,
           maxIterations);

    int* kValues = nullptr;
    double** vectors = nullptr;
    int m = 0;
    Timer timer;
    try {
        // The count of basis vectors must fit an int. When even the smallest
        // k for every member overflows it, there is no need to draw.
        if (static_cast<long long>(members) * kMin > INT_MAX) throw std::bad_alloc();
        kValues = new int[members];
        fillRandomInts(kValues, members, kMin, kMax);

        long long total = 0;
        for (int i = 0; i < members; i++) total += kValues[i];
        if (total > INT_MAX) throw std::bad_alloc();
        m = static_cast<int>(total);
        vectors = new double*[m];

        printf("Generating %d ensemble members [kMin=%d,kMax=%d]", members, kMin, kMax);
        fflush(stdout);
        timer.start();

        // Members are stored one after another, each with its columns in order.
        buildEnsembleBasis(settings, similarity, members, kValues, maxIterations, beta, vectors);
    } catch (const std::bad_alloc&) {
        // buildEnsembleBasis has released its vectors; the rest goes here.
        delete[] vectors;
        delete[] kValues;
        delete similarity;
        throw;
    }

    timer.stop();
    printf("\nTotal generation time=%.3f sec\n", timer.time());

    delete[] kValues;
    // The input goes before the meta-similarity matrix is made, so the two
    // never occupy memory together.
    delete similarity;

    printf("Generating meta-clustering similarity matrix...\n");
    Matrix* meta = settings.distinctMetaSimilarity
                       ? buildNormalizedPearsonMatrixDistinct(m, n, vectors)
                       : buildNormalizedPearsonMatrix(m, n, vectors);

    printf("Applying min-max clustering to %d meta-clusters...\n", m);
    MinMaxWriter* writer = new MinMaxWriter(ids, n, vectors, outFile, maxLeaves);
    writer->findClusters(meta, 1);

    delete meta;
    delete writer;
    for (int j = 0; j < m; j++) delete[] vectors[j];
    delete[] vectors;
}

void clusterEnsembleNMF(Matrix* similarity, char** ids, int members, int kMin, int kMax,
                        int maxIterations, double beta, char* outFile, int maxLeaves) {
    clusterEnsembleNMFWith(fastEnsembleSettings(), similarity, ids, members, kMin, kMax,
                           maxIterations, beta, outFile, maxLeaves);
}
