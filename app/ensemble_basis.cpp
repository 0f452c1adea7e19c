#include "app/ensemble_basis.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>

#include "clustering/clustering.h"
#include "matrix/memory_room.h"
#include "matrix/work_pool.h"

EnsembleSettings fastEnsembleSettings() {
    return EnsembleSettings{0, true, true, DenominatorForm::Tiled};
}

EnsembleSettings plainEnsembleSettings() {
    return EnsembleSettings{1, false, false, DenominatorForm::Plain};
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

std::unique_ptr<DenseMatrix> buildMemberFactor(Matrix* similarity, int k, int maxIterations,
                                               double beta, WorkPool* pool, DenominatorForm form) {
    const int n = similarity->rows;
    std::unique_ptr<HardClustering> clustering(initOrderedClustering(n, k));
    clusterKernelKMeans(similarity, clustering.get(), maxIterations);

    // The NMF starts from the hard partition, lifted off zero so that the
    // multiplicative updates can move every entry.
    auto factor = std::make_unique<DenseMatrix>(n, k);
    buildPartitionMatrix(clustering.get(), factor.get());
    factor->add(0.01);
    clustering.reset();

    clusterNMFSymmetric(similarity, maxIterations, beta, factor.get(), pool, form);
    return factor;
}

namespace {

void printDot() {
    putchar('.');
    fflush(stdout);
}

// Which computations the members need: one job per distinct k (built by its
// first member) with reuse, else one per member.
struct EnsemblePlan {
    std::vector<int> jobK;        // by job: its k
    std::vector<int> jobOf;       // by member: the job that builds its vectors
    std::vector<int> firstSlot;   // by member: its first basis-vector slot
    std::vector<int> startOrder;  // jobs in the order they are started
    int slots = 0;
};

EnsemblePlan planEnsemble(int members, const int* kValues, bool reuse) {
    EnsemblePlan plan;
    plan.jobOf.resize(members);
    plan.firstSlot.resize(members);
    long long slots = 0;
    for (int i = 0; i < members; i++) {
        plan.firstSlot[i] = static_cast<int>(slots);
        slots += kValues[i];
        // The caller checked the sum; this only keeps the slots in range.
        if (slots > INT_MAX) throw std::bad_alloc();
    }
    plan.slots = static_cast<int>(slots);

    std::unordered_map<int, int> jobWithK;
    for (int i = 0; i < members; i++) {
        int job = static_cast<int>(plan.jobK.size());
        if (reuse) {
            auto found = jobWithK.emplace(kValues[i], job);
            job = found.first->second;
        }
        if (job == static_cast<int>(plan.jobK.size())) plan.jobK.push_back(kValues[i]);
        plan.jobOf[i] = job;
    }

    // Largest k first, so that the longest jobs do not start last; the
    // results land in fixed places, so the order changes no value.
    plan.startOrder.resize(plan.jobK.size());
    for (std::size_t j = 0; j < plan.jobK.size(); j++) plan.startOrder[j] = static_cast<int>(j);
    std::stable_sort(plan.startOrder.begin(), plan.startOrder.end(),
                     [&plan](int a, int b) { return plan.jobK[a] > plan.jobK[b]; });
    return plan;
}

}  // namespace

// One build of an ensemble's members: runs the jobs of a plan on a work
// pool and, as jobs end, gives the members in order their vectors, writing
// the dot of every 25th member as it is reached.
class EnsembleRun {
public:
    EnsembleRun(const EnsemblePlan& plan, Matrix* similarity, int maxIterations, double beta,
                DenominatorForm form, EnsembleBasis* basis)
        : plan_(plan),
          similarity_(similarity),
          maxIterations_(maxIterations),
          beta_(beta),
          form_(form),
          basis_(basis),
          done_(plan.jobK.size(), false) {
        basis_->factors_.resize(plan.jobK.size());
        basis_->slots_.assign(plan.slots, nullptr);
    }

    // Returns false when memory ran out in some job.
    bool run(WorkPool* pool) {
        if (!plan_.jobOf.empty()) printDot();
        pool->runJobs(static_cast<int>(plan_.startOrder.size()),
                      [this, pool](int t) { runJob(plan_.startOrder[t], pool); });
        return !failed_.load();
    }

private:
    void runJob(int job, WorkPool* pool) {
        // After a failure the remaining jobs are skipped.
        if (failed_.load()) return;
        std::unique_ptr<DenseMatrix> factor;
        try {
            factor =
                buildMemberFactor(similarity_, plan_.jobK[job], maxIterations_, beta_, pool, form_);
        } catch (const std::bad_alloc&) {
            failed_.store(true);
            return;
        }
        std::lock_guard<std::mutex> guard(placing_);
        basis_->factors_[job] = std::move(factor);
        done_[job] = true;
        placeReadyMembers();
    }

    // Under placing_: every member from nextMember_ on whose job is done
    // gets its slots pointed at the job's columns.
    void placeReadyMembers() {
        const int members = static_cast<int>(plan_.jobOf.size());
        while (nextMember_ < members && done_[plan_.jobOf[nextMember_]]) {
            const DenseMatrix* factor = basis_->factors_[plan_.jobOf[nextMember_]].get();
            double** slot = basis_->slots_.data() + plan_.firstSlot[nextMember_];
            for (int c = 0; c < factor->cols; c++) {
                slot[c] = factor->data + static_cast<std::size_t>(c) * factor->rows;
            }
            nextMember_++;
            if (nextMember_ < members && nextMember_ % 25 == 0) printDot();
        }
    }

    const EnsemblePlan& plan_;
    Matrix* similarity_;
    int maxIterations_;
    double beta_;
    DenominatorForm form_;
    EnsembleBasis* basis_;

    std::atomic<bool> failed_{false};
    std::mutex placing_;
    std::vector<bool> done_;  // by job, under placing_
    int nextMember_ = 0;      // under placing_
};

double ensembleMemoryNeed(const EnsembleSettings& settings, int n,
                          const std::vector<KValueCount>& distinctK) {
    // With members at most INT_MAX in all, every count stays below 2^62.
    long long factorColumns = 0;
    long long basisVectors = 0;
    long long jobs = 0;
    int largestK = 0;
    for (const KValueCount& value : distinctK) {
        if (value.members <= 0) continue;
        basisVectors += static_cast<long long>(value.k) * value.members;
        if (value.k > largestK) largestK = value.k;
        // With reuse one job builds the vectors of every member with this k.
        long long builds = settings.reuseEqualMembers ? 1 : value.members;
        factorColumns += builds * value.k;
        jobs += builds;
    }
    int threads = settings.threads > 0 ? settings.threads : availableProcessors();
    double running = static_cast<double>(jobs < threads ? jobs : threads);
    const double rows = n;
    const double vectors = static_cast<double>(basisVectors);
    // Kept: every job's factor. While the members run: each running member
    // holds about six n x k matrices besides its factor (the k-means or the
    // NMF work, the product's copy of the factor, its accumulators).
    // Afterwards: the meta-similarity of the m basis vectors and the
    // clusterer's copy of it, m (m + 1) / 2 doubles each.
    double kept = rows * static_cast<double>(factorColumns);
    double runningWork = running * 6.0 * rows * largestK;
    double meta = vectors * (vectors + 1.0);
    return sizeof(double) * (kept + (runningWork > meta ? runningWork : meta));
}

namespace {

std::vector<KValueCount> countDistinctK(int members, const int* kValues) {
    std::vector<KValueCount> distinctK;
    std::unordered_map<int, std::size_t> placeOfK;
    for (int i = 0; i < members; i++) {
        auto found = placeOfK.emplace(kValues[i], distinctK.size());
        if (found.second) distinctK.push_back(KValueCount{kValues[i], 0});
        distinctK[found.first->second].members++;
    }
    return distinctK;
}

EnsembleSettings withThreads(const EnsembleSettings& settings, int threads) {
    EnsembleSettings changed = settings;
    changed.threads = threads;
    return changed;
}

}  // namespace

double ensembleMemoryNeed(const EnsembleSettings& settings, int n, int members,
                          const int* kValues) {
    return ensembleMemoryNeed(settings, n, countDistinctK(members, kValues));
}

double ensembleLeastMemoryNeed(const EnsembleSettings& settings, int n, int members, int kMin) {
    // Each term grows with the k values: the kept factors (at least one job
    // of at least kMin columns with reuse, members x kMin without), the
    // running members' work (with the largest k) and the basis vectors. It
    // grows with the threads too, and a run may go on one.
    std::vector<KValueCount> allAtKMin;
    if (members > 0) allAtKMin.push_back(KValueCount{kMin, members});
    return ensembleMemoryNeed(withThreads(settings, 1), n, allAtKMin);
}

int ensembleThreadsWithinReach(const EnsembleSettings& settings, int n, int members,
                               const int* kValues) {
    const std::vector<KValueCount> distinctK = countDistinctK(members, kValues);
    // With t threads: the ensemble's need with t members running at most,
    // and the address space of t - 1 helpers, counted as held to the end.
    // Both grow with t, so the largest t that fits is found by halving.
    auto fits = [&](int threads) {
        return memoryWithinReach(ensembleMemoryNeed(withThreads(settings, threads), n, distinctK) +
                                 (threads - 1) * WorkPool::helperAddressSpace());
    };
    int most = settings.threads > 0 ? settings.threads : availableProcessors();
    if (!fits(1)) return 0;
    int least = 1;  // fits
    while (least < most) {
        int middle = least + (most - least + 1) / 2;
        if (fits(middle)) {
            least = middle;
        } else {
            most = middle - 1;
        }
    }
    return least;
}

EnsembleBasis buildEnsembleBasis(const EnsembleSettings& settings, Matrix* similarity, int members,
                                 const int* kValues, int maxIterations, double beta) {
    EnsemblePlan plan = planEnsemble(members, kValues, settings.reuseEqualMembers);
    EnsembleBasis basis;
    WorkPool pool(settings.threads > 0 ? settings.threads : availableProcessors());
    EnsembleRun run(plan, similarity, maxIterations, beta, settings.denominator, &basis);
    if (!run.run(&pool)) throw std::bad_alloc();
    return basis;
}
