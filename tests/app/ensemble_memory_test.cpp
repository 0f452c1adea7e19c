// The memory an ensemble needs at its peak, from its k values one per member
// or as distinct values with their counts, the least of it over every draw
// of k values, which refuses an impossible run before anything is drawn, and
// the number of threads that fit under a limit of the address space, which a
// whole ensemble then runs its members on.

#include <atomic>
#include <cstdio>
#include <new>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include "app/ensemble_basis.h"
#include "app/output_file.h"
#include "bench/network.h"
#include "matrix/matrix.h"
#include "matrix/work_pool.h"
#include "tests/app/forwarding_matrix.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace {

EnsembleSettings settingsWith(int threads, bool reuse) {
    EnsembleSettings s = plainEnsembleSettings();
    s.threads = threads;
    s.reuseEqualMembers = reuse;
    return s;
}

struct NeedCase {
    const char* name;
    int threads;
    bool reuse;
    int n;
    std::vector<int> kValues;            // one per member
    std::vector<KValueCount> distinctK;  // the same members, grouped, in another order
    double bytes;                        // expected need
};

void PrintTo(const NeedCase& c, std::ostream* os) {
    *os << c.name;
}

// Each case is small enough to count by hand: kept factor columns times n,
// plus the larger of the running members' work (six n x k matrices each, with
// the largest k) and the meta-similarity with its copy (m (m + 1) doubles);
// eight bytes a double.
const NeedCase kNeeds[] = {
    // Kept 1000 x (3 + 5) with reuse; one member runs at a time with k = 5,
    // which stands between two smaller ones: 6 x 1000 x 5 beats 11 x 12.
    {"RunningWorkWithTheLargestK", 1, true, 1000, {3, 5, 3}, {{5, 1}, {3, 2}}, 8.0 * (8000 + 30000)},
    // Without reuse every member is a job and keeps its factor; three of
    // them run at once.
    {"EveryMemberRunsAndKeepsItsFactor", 4, false, 1000, {3, 5, 3}, {{5, 1}, {3, 2}}, 8.0 * (11000 + 90000)},
    // Sixteen threads, but reuse leaves two jobs to run.
    {"NoMoreRunningThanJobs", 16, true, 1000, {3, 5, 3}, {{3, 2}, {5, 1}}, 8.0 * (8000 + 60000)},
    // One object: 20 basis vectors give 20 x 21 doubles of meta-similarity
    // against 6 x 10 of work.
    {"MetaSimilarityAndItsCopy", 1, true, 1, {10, 10}, {{10, 2}}, 8.0 * (10 + 420)},
    // Kept factors: four members of k = 2 over 100 objects without reuse,
    // one with it.
    {"FactorsOfEveryMember", 1, false, 100, {2, 2, 2, 2}, {{2, 4}}, 8.0 * (800 + 1200)},
    {"FactorOfOneJob", 1, true, 100, {2, 2, 2, 2}, {{2, 4}}, 8.0 * (200 + 1200)},
    {"NoMembers", 4, true, 1000, {}, {}, 0.0},
};

class EnsembleNeed : public testing::TestWithParam<NeedCase> {};

TEST_P(EnsembleNeed, CountsEveryTerm) {
    const NeedCase& c = GetParam();
    EnsembleSettings settings = settingsWith(c.threads, c.reuse);
    EXPECT_EQ(ensembleMemoryNeed(settings, c.n, static_cast<int>(c.kValues.size()), c.kValues.data()), c.bytes);
    EXPECT_EQ(ensembleMemoryNeed(settings, c.n, c.distinctK), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, EnsembleNeed, testing::ValuesIn(kNeeds),
                         [](const testing::TestParamInfo<NeedCase>& info) { return std::string(info.param.name); });

// Counts far beyond an int: 2^31 - 1 members of k = 1 give as many basis
// vectors, and as many members of the largest k give (2^31 - 1)^2.
TEST(EnsembleLeastNeed, DoesNotOverflow) {
    const double most = 2147483647.0;
    EnsembleSettings settings = settingsWith(1, true);
    EXPECT_EQ(ensembleLeastMemoryNeed(settings, 34, 2147483647, 1), 8.0 * (34.0 + most * (most + 1.0)));
    const double vectors = most * most;
    EXPECT_EQ(ensembleLeastMemoryNeed(settings, 34, 2147483647, 2147483647),
              8.0 * (34.0 * most + vectors * (vectors + 1.0)));
}

// Every member at kMin needs no more than any draw of k values from kMin to
// kMax, with each setting; with kMin = kMax it is exactly the draw's need on
// one thread, the fewest a run may use.
TEST(EnsembleLeastNeed, NeverExceedsTheNeedOfADraw) {
    struct Range {
        int kMin;
        int kMax;
    };
    const std::vector<EnsembleSettings> settings = {fastEnsembleSettings(), plainEnsembleSettings(),
                                                    settingsWith(3, true), settingsWith(3, false)};
    const Range ranges[] = {{1, 1}, {4, 4}, {2, 6}, {5, 10}};
    std::mt19937 random(17);
    for (const EnsembleSettings& s : settings) {
        for (int n : {1, 50, 1000}) {
            for (int members : {1, 7, 40}) {
                for (const Range& range : ranges) {
                    SCOPED_TRACE("threads " + std::to_string(s.threads) + (s.reuseEqualMembers ? ", reuse" : "") +
                                 ", n " + std::to_string(n) + ", members " + std::to_string(members) + ", k " +
                                 std::to_string(range.kMin) + ".." + std::to_string(range.kMax));
                    const double least = ensembleLeastMemoryNeed(s, n, members, range.kMin);
                    std::uniform_int_distribution<int> draw(range.kMin, range.kMax);
                    std::vector<int> kValues(members);
                    for (int round = 0; round < 20; round++) {
                        for (int& k : kValues) k = draw(random);
                        const double need = ensembleMemoryNeed(s, n, members, kValues.data());
                        EXPECT_LE(least, need);
                        if (range.kMin == range.kMax) {
                            EXPECT_EQ(least, ensembleMemoryNeed(settingsWith(1, s.reuseEqualMembers), n, members,
                                                                kValues.data()));
                        }
                    }
                }
            }
        }
    }
}

TEST(EnsembleLeastNeed, NothingWithoutMembers) {
    EXPECT_EQ(ensembleLeastMemoryNeed(fastEnsembleSettings(), 1000, 0, 5), 0.0);
}

// Eight members of k = 10 over 10,000 objects without reuse need
// 8 x (8e5 + t x 6e5) bytes on t threads, and t - 1 helpers beside (a stack
// each, megabytes too): the room that t threads take.
const int kThreadObjects = 10000;
double roomForThreads(int t) {
    return 8.0 * (8e5 + t * 6e5) + (t - 1) * WorkPool::helperAddressSpace();
}

// Meant for a child process: lowers its limit of the address space to what
// it holds now and room for exactly `fitting` threads and 1 MiB (for none,
// 1 MiB less than one thread needs). Returns 0 or the child's exit status,
// as testsupport::lowerAddressSpaceLimit does.
int leaveRoomForThreads(int fitting) {
    const double mib = 1 << 20;
    const double room = fitting > 0 ? roomForThreads(fitting) + mib : roomForThreads(1) - mib;
    return testsupport::lowerAddressSpaceLimit(testsupport::addressSpaceHeld() + room);
}

struct ThreadCase {
    const char* name;
    int cap;         // threads of the settings (0: one per processor)
    int processors;  // those the process may use (0: as it is)
    int fitting;     // threads the limit has room for (-1: no limit)
    int chosen;      // threads the ensemble gets
};

void PrintTo(const ThreadCase& c, std::ostream* os) {
    *os << c.name;
}

const ThreadCase kThreadCases[] = {
    {"RoomForNone", 8, 0, 0, 0},
    {"RoomForOne", 8, 0, 1, 1},
    {"RoomForTwo", 8, 0, 2, 2},
    {"RoomForThree", 8, 0, 3, 3},
    {"RoomForFour", 8, 0, 4, 4},
    {"RoomForFive", 8, 0, 5, 5},
    {"RoomForSix", 8, 0, 6, 6},
    {"RoomForSeven", 8, 0, 7, 7},
    {"RoomForEight", 8, 0, 8, 8},
    {"NoLimit", 8, 0, -1, 8},
    // A cap below the room: the settings' threads, or the processors.
    {"CapOne", 1, 0, 8, 1},
    {"CapTwo", 2, 0, 8, 2},
    {"CapThree", 3, 0, 8, 3},
    {"CapThreeRoomForTwo", 3, 0, 2, 2},
    {"OneProcessor", 0, 1, 8, 1},
    {"TwoProcessors", 0, 2, 8, 2},
    {"ThreeProcessors", 0, 3, 8, 3},
    {"ThreeProcessorsRoomForTwo", 0, 3, 2, 2},
    {"ThreeProcessorsNoLimit", 0, 3, -1, 3},
};

class EnsembleThreads : public testing::TestWithParam<ThreadCase> {};

// In a child process, on the first `processors` processors, under a limit
// that leaves room for exactly `fitting` threads (and 1 MiB; for one thread
// less 1 MiB when there is room for none): the ensemble gets as many threads
// as fit, up to its cap, and 0 when not even one fits.
TEST_P(EnsembleThreads, AsManyAsFitUnderTheLimit) {
#if defined(TOBRIN_TEST_SANITIZER_SHADOW)
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
#endif
    const ThreadCase& c = GetParam();
    if (testsupport::processorsAllowed() < c.processors) GTEST_SKIP() << "fewer processors than the case needs";
    const std::vector<int> kValues(8, 10);
    testsupport::RunResult r = testsupport::runInChild([&] {
        if (c.processors > 0 && !testsupport::useFirstProcessors(c.processors)) return 100;
        const EnsembleSettings settings = settingsWith(c.cap, false);
        if (c.fitting >= 0) {
            if (int failed = leaveRoomForThreads(c.fitting)) return failed;
        }
        return ensembleThreadsWithinReach(settings, kThreadObjects, static_cast<int>(kValues.size()), kValues.data());
    });
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    if (r.status == testsupport::kChildCannotLimit) GTEST_SKIP() << "the hard limit of the address space is too low";
    EXPECT_EQ(r.status, c.chosen);
}

INSTANTIATE_TEST_SUITE_P(Rooms, EnsembleThreads, testing::ValuesIn(kThreadCases),
                         [](const testing::TestParamInfo<ThreadCase>& info) { return std::string(info.param.name); });

// Threads of this process now, or 0 when unknown.
int threadsOfThisProcess() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return 0;
    int threads = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "Threads: %d", &threads) == 1) break;
    }
    std::fclose(status);
    return threads;
}

// Keeps in `most` the most threads the process had when a member multiplied
// by the matrix.
class ThreadCountingMatrix : public ForwardingMatrix {
public:
    ThreadCountingMatrix(Matrix* inner, std::atomic<int>* most) : ForwardingMatrix(inner), most_(most) {}
    void mult(Matrix* B, Matrix* C) override {
        const int now = threadsOfThisProcess();
        int seen = most_->load();
        while (now > seen && !most_->compare_exchange_weak(seen, now)) {
        }
        ForwardingMatrix::mult(B, C);
    }

private:
    std::atomic<int>* most_;
};

struct RunCase {
    const char* name;
    int fitting;  // threads the limit has room for
    int threads;  // threads the members run on (0: the run is refused)
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

const RunCase kRunCases[] = {
    {"RoomForNoneIsRefused", 0, 0},
    {"RoomForThree", 3, 3},
};

class EnsembleRunThreads : public testing::TestWithParam<RunCase> {};

// The whole ensemble above (eight members of k = 10 over 10,000 objects, one
// iteration each), with a cap of eight threads, in a child process (which
// has no other thread, and malloc set up as the tool sets it) under a limit
// as above: its members are built on as many threads as fit; with room for
// none the run is refused with std::bad_alloc before any member is built or
// announced.
TEST_P(EnsembleRunThreads, MembersRunOnTheThreadsThatFit) {
#if defined(TOBRIN_TEST_SANITIZER_SHADOW)
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
#endif
    const RunCase& c = GetParam();
    const int refused = 50;
    testsupport::RunResult r = testsupport::runInChild([&] {
        WorkPool::configureMalloc();
        NetworkParams p;
        p.n = kThreadObjects;
        p.groups = 10;
        p.pIn = 0.008;
        p.pOut = 0.0008;
        std::atomic<int> most{0};
        Matrix* similarity = new ThreadCountingMatrix(buildSymmetricMatrix(generateNetwork(p)), &most);
        std::vector<std::string> idStore;
        for (int i = 0; i < kThreadObjects; i++) idStore.push_back("o" + std::to_string(i));
        std::vector<char*> ids;
        for (std::string& id : idStore) ids.push_back(&id[0]);
        testsupport::TempDir dir;
        const std::string out = dir.file("run.tree");
        OutputFile output(out.c_str());
        if (!dir.ok() || !output.create()) return 101;
        if (int failed = leaveRoomForThreads(c.fitting)) return failed;
        // The tiled denominator is the quick one; the need does not depend on it.
        EnsembleSettings settings = settingsWith(8, false);
        settings.denominator = DenominatorForm::Tiled;
        try {
            if (!clusterEnsembleNMFWith(settings, similarity, ids.data(), 8, 10, 10, 1, 0.5, &output, 100)) {
                return 102;
            }
        } catch (const std::bad_alloc&) {
            return refused + most.load();
        }
        return most.load();
    });
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    if (r.status == testsupport::kChildCannotLimit) GTEST_SKIP() << "the hard limit of the address space is too low";
    if (c.threads == 0) {
        EXPECT_EQ(r.status, refused);
        EXPECT_EQ(r.out, "Initializing base clustering algorithm (beta=0.50,maxIterations=1)...\n");
    } else {
        EXPECT_EQ(r.status, c.threads) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Rooms, EnsembleRunThreads, testing::ValuesIn(kRunCases),
                         [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

}  // namespace
