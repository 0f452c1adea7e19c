// The ensemble with its shortcuts (equal members reused, members and the row
// tiles of their products on several threads, the NMF denominator by the
// fast kernel, correlations per pair of distinct vectors) against the plain
// computation (one member after another, each from scratch, the denominator
// by the plain loops, every correlation):
// basis vectors by their bits, progress dots, whole soft-hierarchy files and
// standard output. Also how a failure inside a member thread comes back, and
// the ensembles refused as soon as their size line is read.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/ensemble_basis.h"
#include "app/tobrin.h"
#include "bench/network.h"
#include "matrix/matrix.h"
#include "matrix/randmt.h"
#include "matrix/util.h"
#include "tests/app/forwarding_matrix.h"
#include "tests/app/tree_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace {

using testsupport::TempDir;

// A planted-partition similarity network over n objects in `groups` groups,
// as a symmetric matrix keeping its upper triangle or as a general one
// keeping both. Same-group pairs are linked ten times as often.
Matrix* plantedNetwork(int n, int groups, bool symmetricStorage, unsigned seed) {
    NetworkParams p;
    p.n = n;
    p.groups = groups;
    p.pIn = n > 1 ? std::min(1.0, 8.0 * groups / n) : 0.0;
    p.pOut = p.pIn / 10.0;
    p.seed = seed;
    Network net = generateNetwork(p);
    if (symmetricStorage) return buildSymmetricMatrix(net);
    return buildGeneralMatrix(net);
}

EnsembleSettings settingsWith(int threads, bool reuse, DenominatorForm form, bool distinct) {
    EnsembleSettings s;
    s.threads = threads;
    s.reuseEqualMembers = reuse;
    s.denominator = form;
    s.distinctMetaSimilarity = distinct;
    return s;
}

struct NamedSettings {
    const char* name;
    EnsembleSettings settings;
};

// Every shortcut alone and together, with one thread, a few, more threads
// than there is work, and one per processor.
std::vector<NamedSettings> shortcutSettings() {
    return {
        {"reuse, one thread", settingsWith(1, true, DenominatorForm::Plain, false)},
        {"tiled product, one thread", settingsWith(1, false, DenominatorForm::Tiled, false)},
        {"four threads, no reuse", settingsWith(4, false, DenominatorForm::Plain, false)},
        {"three threads, reuse, tiled", settingsWith(3, true, DenominatorForm::Tiled, true)},
        {"sixteen threads, reuse, tiled", settingsWith(16, true, DenominatorForm::Tiled, true)},
        {"fast", fastEnsembleSettings()},
    };
}

// The basis vectors of one ensemble and the progress text it printed.
struct Basis {
    std::vector<std::vector<double>> vectors;
    std::string printed;
};

Basis buildBasis(const EnsembleSettings& settings, Matrix* similarity, const std::vector<int>& kValues,
                 int maxIterations) {
    testing::internal::CaptureStdout();
    EnsembleBasis built =
        buildEnsembleBasis(settings, similarity, static_cast<int>(kValues.size()), kValues.data(), maxIterations, 0.5);
    Basis b;
    b.printed = testing::internal::GetCapturedStdout();
    for (int v = 0; v < built.count(); v++) {
        b.vectors.emplace_back(built.vectors()[v], built.vectors()[v] + similarity->rows);
    }
    return b;
}

struct BasisCase {
    const char* name;
    int n;
    int groups;
    bool symmetricStorage;
    int members;
    int kMin;
    int kMax;
    int maxIterations;
};

void PrintTo(const BasisCase& c, std::ostream* os) {
    *os << c.name;
}

class FastBasis : public testing::TestWithParam<BasisCase> {};

// Each shortcut gives the basis vectors of the plain computation, bit for
// bit, in the same slots, and the same dots.
TEST_P(FastBasis, MatchesPlainEnsembleBitForBit) {
    const BasisCase c = GetParam();
    std::mt19937 gen(static_cast<unsigned>(c.n * 17 + c.members));
    std::uniform_int_distribution<int> draw(c.kMin, c.kMax);
    std::vector<int> kValues(c.members);
    for (int& k : kValues) k = draw(gen);

    Matrix* A = plantedNetwork(c.n, c.groups, c.symmetricStorage, static_cast<unsigned>(c.n));
    Basis plain = buildBasis(plainEnsembleSettings(), A, kValues, c.maxIterations);
    std::string dots;
    for (int member = 0; member < c.members; member += 25) dots += ".";
    EXPECT_EQ(plain.printed, dots);

    for (const NamedSettings& variant : shortcutSettings()) {
        SCOPED_TRACE(variant.name);
        Basis fast = buildBasis(variant.settings, A, kValues, c.maxIterations);
        EXPECT_EQ(fast.printed, plain.printed);
        ASSERT_EQ(fast.vectors.size(), plain.vectors.size());
        for (std::size_t v = 0; v < plain.vectors.size(); v++) {
            ASSERT_EQ(
                std::memcmp(fast.vectors[v].data(), plain.vectors[v].data(), plain.vectors[v].size() * sizeof(double)),
                0)
                << "basis vector " << v;
        }
    }
    delete A;
}

INSTANTIATE_TEST_SUITE_P(Inputs, FastBasis,
                         testing::Values(BasisCase{"OneObject", 1, 1, true, 7, 1, 3, 150},
                                         BasisCase{"TwoObjectsMoreClustersThanObjects", 2, 2, false, 5, 1, 4, 150},
                                         BasisCase{"SmallSymmetric", 13, 3, true, 30, 2, 6, 150},
                                         BasisCase{"SmallGeneral", 13, 3, false, 26, 3, 3, 150},
                                         BasisCase{"MediumSymmetricWideRange", 150, 6, true, 40, 1, 12, 150},
                                         BasisCase{"MediumGeneralOneIteration", 150, 6, false, 12, 4, 8, 1},
                                         BasisCase{"LargerSymmetric", 400, 10, true, 16, 5, 10, 150},
                                         BasisCase{"LargerGeneral", 400, 8, false, 9, 6, 11, 60},
                                         BasisCase{"NoMembers", 20, 2, true, 0, 2, 5, 150}),
                         [](const testing::TestParamInfo<BasisCase>& info) { return info.param.name; });

struct TreeRun {
    std::string tree;
    std::string printed;
};

// One whole ensemble call with the generator seeded, so that every run
// draws the same k values.
TreeRun runEnsemble(const EnsembleSettings& settings, int n, int groups, bool symmetricStorage, int members, int kMin,
                    int kMax, int maxLeaves, unsigned long seed) {
    TempDir dir;
    TreeRun r;
    if (!dir.ok()) return r;
    std::string out = dir.file("run.tree");
    std::vector<char> outName(out.begin(), out.end());
    outName.push_back('\0');
    std::vector<std::string> idStore;
    std::vector<char*> ids;
    for (int i = 0; i < n; i++) idStore.push_back("o" + std::to_string(i));
    for (std::string& s : idStore) ids.push_back(&s[0]);

    uniformInitialized = true;
    seedMT(seed);
    OutputFile output(outName.data());
    if (!output.create()) return r;
    testing::internal::CaptureStdout();
    clusterEnsembleNMFWith(settings, plantedNetwork(n, groups, symmetricStorage, 99), ids.data(), members, kMin, kMax,
                           150, 0.5, &output, maxLeaves);
    std::string printed = testing::internal::GetCapturedStdout();
    // The file name differs from run to run; the wall-clock figures too.
    std::string::size_type at;
    while ((at = printed.find(out)) != std::string::npos) printed.replace(at, out.size(), "OUT");
    r.printed = treetest::maskTimes(printed);
    testsupport::readWholeFile(out, &r.tree);
    return r;
}

struct TreeCase {
    const char* name;
    int n;
    int groups;
    bool symmetricStorage;
    int members;
    int kMin;
    int kMax;
    int maxLeaves;
};

void PrintTo(const TreeCase& c, std::ostream* os) {
    *os << c.name;
}

class FastEnsembleTree : public testing::TestWithParam<TreeCase> {};

// Whole soft-hierarchy files and standard output (timings masked) are the
// same with every shortcut, with one thread and with many, with and without
// reuse.
TEST_P(FastEnsembleTree, FileAndOutputMatchPlainRun) {
    const TreeCase c = GetParam();
    const unsigned long seed = 20240601;
    TreeRun plain = runEnsemble(plainEnsembleSettings(), c.n, c.groups, c.symmetricStorage, c.members, c.kMin, c.kMax,
                                c.maxLeaves, seed);
    ASSERT_FALSE(plain.tree.empty());
    std::vector<NamedSettings> variants = shortcutSettings();
    variants.push_back({"distinct correlations only", settingsWith(1, false, DenominatorForm::Plain, true)});
    for (const NamedSettings& variant : variants) {
        SCOPED_TRACE(variant.name);
        TreeRun fast = runEnsemble(variant.settings, c.n, c.groups, c.symmetricStorage, c.members, c.kMin, c.kMax,
                                   c.maxLeaves, seed);
        EXPECT_EQ(fast.printed, plain.printed);
        EXPECT_TRUE(fast.tree == plain.tree) << "the soft-hierarchy files differ";
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, FastEnsembleTree,
                         testing::Values(TreeCase{"SymmetricDefaultRange", 60, 4, true, 40, 5, 10, 100},
                                         TreeCase{"GeneralFewLeaves", 90, 5, false, 26, 2, 6, 7},
                                         TreeCase{"SymmetricOneK", 200, 6, true, 51, 4, 4, 100},
                                         TreeCase{"GeneralSingleMember", 30, 3, false, 1, 3, 3, 100}),
                         [](const testing::TestParamInfo<TreeCase>& info) { return info.param.name; });

// Forwards everything to a sparse matrix, but its product runs out of
// memory at the failAt-th call (counted over all threads).
class FailingMatrix : public ForwardingMatrix {
public:
    FailingMatrix(Matrix* inner, int failAt) : ForwardingMatrix(inner), failAt_(failAt) {}
    void mult(Matrix* B, Matrix* C) override {
        if (++calls_ == failAt_) throw std::bad_alloc();
        ForwardingMatrix::mult(B, C);
    }

private:
    int failAt_;
    std::atomic<int> calls_{0};
};

// Memory running out inside a member, on whichever thread builds it, ends
// the whole build with std::bad_alloc in the calling thread after the other
// threads have stopped; everything made is released (the sanitizer build
// checks that nothing leaks).
TEST(FastEnsembleFailure, OutOfMemoryInAMemberComesBackAsBadAlloc) {
    const std::vector<NamedSettings> variants = {
        {"plain", plainEnsembleSettings()},
        {"reuse, one thread", settingsWith(1, true, DenominatorForm::Tiled, true)},
        {"four threads, no reuse", settingsWith(4, false, DenominatorForm::Tiled, true)},
        {"four threads, reuse", settingsWith(4, true, DenominatorForm::Tiled, true)},
    };
    const int failAts[] = {1, 9, 60};
    const std::vector<int> kValues = {3, 5, 3, 4, 2, 5, 2, 4, 3, 3, 6, 2};
    for (const NamedSettings& variant : variants) {
        for (int failAt : failAts) {
            SCOPED_TRACE(std::string(variant.name) + ", failing product " + std::to_string(failAt));
            FailingMatrix A(plantedNetwork(40, 4, true, 5), failAt);
            testing::internal::CaptureStdout();
            bool thrown = false;
            try {
                buildEnsembleBasis(variant.settings, &A, static_cast<int>(kValues.size()), kValues.data(), 150, 0.5);
            } catch (const std::bad_alloc&) {
                thrown = true;
            }
            std::string printed = testing::internal::GetCapturedStdout();
            EXPECT_TRUE(thrown);
            EXPECT_EQ(printed.substr(0, 1), ".");
        }
    }
}

const char kNet3[] = "%%MatrixMarket matrix coordinate real symmetric\n3 3 4\n1 1 1.0\n1 2 0.5\n2 2 1.0\n3 3 1.0\n";

// Three entries in a matrix declared with 200 million rows (88 bytes), and
// the same with 100 million: the reader alone could build either under the
// limits below.
const char kRows200M[] =
    "%%MatrixMarket matrix coordinate real symmetric\n200000000 200000000 3\n1 1 1\n2 2 1\n3 3 1\n";
const char kRows100M[] =
    "%%MatrixMarket matrix coordinate real symmetric\n100000000 100000000 3\n1 1 1\n2 2 1\n3 3 1\n";

struct OverflowCase {
    const char* name;
    std::vector<std::string> args;
    const char* matrix = kNet3;  // net.mtx
    // A net.ids of one line beside it: a run that got as far as the
    // identifiers would say that it reads them, and refuse their count.
    bool idFile = false;
    // The tool's address space (0: no limit): far less than a run that went
    // on would take, more than loading the matrix does.
    rlim_t addressSpace = 0;
};

void PrintTo(const OverflowCase& c, std::ostream* os) {
    *os << c.name;
}

class BasisCountOverflow : public testing::TestWithParam<OverflowCase> {};

// A sum of k values beyond what an int holds, or work beyond the memory
// within reach even with every member at --kmin, is refused as running out
// of memory as soon as the size line is read: before the matrix is built
// (no line reports it loaded), before the identifiers are made or read,
// before any k is drawn, leaving no file.
TEST_P(BasisCountOverflow, IsReportedAsOutOfMemory) {
    const OverflowCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    if (c.addressSpace != 0) GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    testsupport::writeFile(dir.file("net.mtx"), c.matrix);
    std::vector<std::string> files = {"net.mtx"};
    if (c.idFile) {
        testsupport::writeFile(dir.file("net.ids"), "a\n");
        files.insert(files.begin(), "net.ids");
    }
    testsupport::ToolLimits limits;
    limits.addressSpace = c.addressSpace;
    // Only against a hang: the refusal comes at once.
    limits.seconds = 120;
    testsupport::RunResult r = testsupport::runTool(TOBRIN_EXE, dir.path(), c.args, limits);
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Out of memory while processing net.mtx. Aborting.\n");
    EXPECT_EQ(r.out, "Processing file net.mtx...\n");
    EXPECT_EQ(testsupport::listDirectory(dir.path()), files);
}

const rlim_t kGiB = rlim_t(1) << 30;

INSTANTIATE_TEST_SUITE_P(
    Options, BasisCountOverflow,
    testing::Values(
        // 3e9 wraps to a negative count in 32 bits.
        OverflowCase{"SmallestKOverflowsNegative",
                     {"--members", "300000000", "--kmin", "10", "--kmax", "10", "net.mtx"}},
        // 5e9 wraps to a positive count, which would size a too small array.
        OverflowCase{"SmallestKOverflowsPositive",
                     {"--members", "500000000", "--kmin", "10", "--kmax", "10", "net.mtx"}},
        // 2 * kmin fits, but the drawn sum exceeds 2^31 - 1 unless both
        // draws hit kmin exactly.
        OverflowCase{"DrawnSumOverflows", {"-m", "2", "--kmin", "1073741823", "--kmax", "2147483647", "net.mtx"}},
        // The count fits, but 3 x 3e8 doubles per factor do not fit any
        // machine's memory.
        OverflowCase{"FactorsBeyondMemory", {"-m", "1", "--kmin", "300000000", "--kmax", "300000000", "net.mtx"}},
        // The count of basis vectors fits an int, but their meta-similarity
        // (2^31 - 1 vectors) fits no memory; drawing their k values alone
        // would take 8 GB, far beyond the limit.
        OverflowCase{"MetaSimilarityBeyondMemory",
                     {"-m", "2147483647", "--kmin", "1", "--kmax", "1", "net.mtx"},
                     kNet3,
                     false,
                     kGiB},
        // Default options on 200 million rows: five columns per member
        // alone are beyond the limit, though building the matrix (3.2 GB)
        // is not.
        OverflowCase{"DefaultRunOnDeclaredRows", {"net.mtx"}, kRows200M, true, 4 * kGiB},
        // No member at all, but 100 million identifiers take more than the
        // whole limit, though building the matrix (1.6 GB) does not.
        OverflowCase{"IdentifiersBeyondReach", {"-m", "0", "net.mtx"}, kRows100M, true, 2 * kGiB}),
    [](const testing::TestParamInfo<OverflowCase>& info) { return info.param.name; });

}  // namespace
