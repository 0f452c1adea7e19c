// Ensemble generation: one member's basis vectors, the progress output of a
// whole call, the order in which members contribute their vectors, a call
// whose output file cannot be created, and one whose tree would not be finite.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tobrin.h"
#include "matrix/matrix.h"
#include "tests/app/tree_test_support.h"
#include "tests/support/files.h"

namespace {

using testsupport::TempDir;

// A symmetric n x n matrix kept by its upper triangle, every cell stored.
SymmCompRowMatrix* makeSymmetric(int n, double (*value)(int i, int j)) {
    std::vector<int> rows;
    std::vector<int> cols;
    std::vector<double> vals;
    for (int i = 0; i < n; i++) {
        for (int j = i; j < n; j++) {
            rows.push_back(i);
            cols.push_back(j);
            vals.push_back(value(i, j));
        }
    }
    return new SymmCompRowMatrix(n, n, static_cast<int>(vals.size()), rows.data(), cols.data(), vals.data());
}

double graded(int i, int j) {
    return i == j ? 1.0 : 0.1 + 0.037 * ((i * 7 + j * 3) % 11);
}

// graded, with a NaN between objects 1 and 2.
double gradedWithNaN(int i, int j) {
    return i == 1 && j == 2 ? NAN : graded(i, j);
}

// Two groups, objects 0-2 and 3-5: strong, uneven similarity inside a group,
// weak across.
double twoGroups(int i, int j) {
    if (i == j) return 1.0;
    bool same = (i < 3) == (j < 3);
    return same ? 0.81 + 0.031 * ((i + 2 * j) % 5) : 0.023 + 0.011 * ((i * j) % 4);
}

struct MemberShape {
    int n;
    int k;
};

class MemberWithoutIterations : public testing::TestWithParam<MemberShape> {};

// Without iterations a member's vectors are the columns of the ordered
// partition matrix lifted by 0.01: column c holds 1.01 where i mod k is c.
TEST_P(MemberWithoutIterations, GivesOrderedPartitionPlusOffset) {
    const MemberShape s = GetParam();
    SymmCompRowMatrix* A = makeSymmetric(s.n, graded);
    std::vector<double*> basis(s.k, nullptr);

    buildEnsembleMember(A, s.n, s.k, 0, 0.5, basis.data());

    for (int c = 0; c < s.k; c++) {
        ASSERT_NE(basis[c], nullptr);
        for (int i = 0; i < s.n; i++) {
            EXPECT_DOUBLE_EQ(basis[c][i], i % s.k == c ? 1.01 : 0.01) << "column " << c << " row " << i;
        }
        delete[] basis[c];
    }
    delete A;
}

INSTANTIATE_TEST_SUITE_P(Shapes, MemberWithoutIterations,
                         testing::Values(MemberShape{5, 2}, MemberShape{6, 3}, MemberShape{1, 1},
                                         // more clusters than objects: the last column stays at 0.01
                                         MemberShape{3, 4}),
                         [](const testing::TestParamInfo<MemberShape>& info) {
                             return "n" + std::to_string(info.param.n) + "_k" + std::to_string(info.param.k);
                         });

// Squared Frobenius distance between the matrix and F F^T, F given by its
// k columns.
double residual(int n, double (*value)(int, int), double* const* F, int k) {
    double sum = 0.0;
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            double approx = 0.0;
            for (int c = 0; c < k; c++) approx += F[c][i] * F[c][j];
            double d = value(i <= j ? i : j, i <= j ? j : i) - approx;
            sum += d * d;
        }
    }
    return sum;
}

// With iterations, the ordered start 0,1,0,1,0,1 is regrouped by the kernel
// k-means (in its first round already), and the NMF then fits the factor to
// the matrix: each group keeps its own column, and the fit is closer than
// that of the start factor (by more than half after a full run).
TEST(MemberWithIterations, SeparatesTwoGroupsAndFitsMatrix) {
    const int iterationCaps[] = {1, 150};
    for (int iters : iterationCaps) {
        SCOPED_TRACE(iters);
        SymmCompRowMatrix* A = makeSymmetric(6, twoGroups);
        double* basis[2] = {nullptr, nullptr};

        buildEnsembleMember(A, 6, 2, iters, 0.5, basis);

        // Column 0 belongs to the group of object 0, column 1 to the other.
        for (int i = 0; i < 6; i++) {
            SCOPED_TRACE(i);
            double mine = i < 3 ? basis[0][i] : basis[1][i];
            double other = i < 3 ? basis[1][i] : basis[0][i];
            EXPECT_GT(mine, 0.5);
            EXPECT_LT(other, 0.1 * mine);
            EXPECT_GT(other, 0.0);
        }

        double startCol0[6] = {1.01, 1.01, 1.01, 0.01, 0.01, 0.01};
        double startCol1[6] = {0.01, 0.01, 0.01, 1.01, 1.01, 1.01};
        double* start[2] = {startCol0, startCol1};
        double before = residual(6, twoGroups, start, 2);
        double after = residual(6, twoGroups, basis, 2);
        EXPECT_LT(after, iters == 1 ? before : 0.5 * before);

        delete[] basis[0];
        delete[] basis[1];
        delete A;
    }
}

struct ProgressCase {
    int members;
    const char* dots;
};

class EnsembleProgress : public testing::TestWithParam<ProgressCase> {};

// The whole call's standard output, and a tree with one leaf per basis
// vector in member order: with two clusters per member and no iterations
// the vectors alternate between the two partition columns.
TEST_P(EnsembleProgress, PrintsStepsAndDots) {
    const ProgressCase c = GetParam();
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string out = dir.file("ens.tree");
    std::vector<char> outName(out.begin(), out.end());
    outName.push_back('\0');
    char idText[4][3] = {"o1", "o2", "o3", "o4"};
    char* ids[4] = {idText[0], idText[1], idText[2], idText[3]};

    OutputFile output(outName.data());
    ASSERT_TRUE(output.create());
    testing::internal::CaptureStdout();
    bool finite = clusterEnsembleNMF(makeSymmetric(4, graded), ids, c.members, 2, 2, 0, 0.5, &output, 100);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(finite);

    int m = 2 * c.members;
    std::string expected =
        "Initializing base clustering algorithm (beta=0.50,maxIterations=0)...\n"
        "Generating " +
        std::to_string(c.members) + " ensemble members [kMin=2,kMax=2]" + c.dots +
        "\nTotal generation time=T sec\n"
        "Generating meta-clustering similarity matrix...\n"
        "Applying min-max clustering to " +
        std::to_string(m) +
        " meta-clusters...\n"
        "Time(sec): find=T merge=T\n"
        "Wrote soft hierarchy to file " +
        out + "\n";
    EXPECT_EQ(treetest::maskTimes(printed), expected);

    std::string tree;
    ASSERT_TRUE(testsupport::readWholeFile(out, &tree));
    std::vector<std::string> lines = treetest::splitLines(tree);
    ASSERT_EQ(lines.size(), static_cast<size_t>(m == 0 ? 1 : 2 * m));
    EXPECT_EQ(lines[0], "objects\to1,o2,o3,o4");
    for (int r = 0; r < m; r++) {
        std::vector<std::string> f = treetest::splitOn(lines[1 + r], '\t');
        ASSERT_EQ(f.size(), 5u);
        EXPECT_EQ(f[1], "X" + std::to_string(m + r));
        EXPECT_EQ(f[4], r % 2 == 0 ? "1.010,0.010,1.010,0.010" : "0.010,1.010,0.010,1.010");
    }
}

INSTANTIATE_TEST_SUITE_P(Members, EnsembleProgress,
                         testing::Values(ProgressCase{0, ""}, ProgressCase{2, "."}, ProgressCase{25, "."},
                                         ProgressCase{26, ".."}),
                         [](const testing::TestParamInfo<ProgressCase>& info) {
                             return "members" + std::to_string(info.param.members);
                         });

// With k drawn per member, the leaves (one per basis vector, in item order)
// split into consecutive runs, one per member, each holding that member's
// partition columns 0..k-1 in order, with every k inside the range.
TEST(EnsembleOrder, MembersFollowEachOtherColumnByColumn) {
    const int n = 12;
    const int members = 6;
    const int kMin = 2;
    const int kMax = 5;
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string out = dir.file("order.tree");
    std::vector<char> outName(out.begin(), out.end());
    outName.push_back('\0');
    std::vector<std::string> idStore;
    std::vector<char*> ids;
    for (int i = 0; i < n; i++) idStore.push_back("r" + std::to_string(i));
    for (std::string& s : idStore) ids.push_back(&s[0]);

    OutputFile output(outName.data());
    ASSERT_TRUE(output.create());
    testing::internal::CaptureStdout();
    clusterEnsembleNMF(makeSymmetric(n, graded), ids.data(), members, kMin, kMax, 0, 0.5, &output, 1000);
    testing::internal::GetCapturedStdout();

    std::string tree;
    ASSERT_TRUE(testsupport::readWholeFile(out, &tree));
    std::vector<std::string> memberships;
    for (const std::string& line : treetest::splitLines(tree)) {
        std::vector<std::string> f = treetest::splitOn(line, '\t');
        if (f[0] == "leaf") memberships.push_back(f[4]);
    }
    ASSERT_GE(memberships.size(), static_cast<size_t>(members * kMin));
    ASSERT_LE(memberships.size(), static_cast<size_t>(members * kMax));

    size_t pos = 0;
    int seen = 0;
    while (pos < memberships.size()) {
        std::vector<std::string> first = treetest::splitOn(memberships[pos], ',');
        ASSERT_EQ(first.size(), static_cast<size_t>(n));
        ASSERT_EQ(first[0], "1.010") << "a member must start with its column 0";
        int k = 1;
        while (k < n && first[k] != "1.010") k++;
        ASSERT_GE(k, kMin);
        ASSERT_LE(k, kMax);
        ASSERT_LE(pos + k, memberships.size());
        for (int c = 0; c < k; c++) {
            std::vector<std::string> v = treetest::splitOn(memberships[pos + c], ',');
            for (int i = 0; i < n; i++) {
                EXPECT_EQ(v[i], i % k == c ? "1.010" : "0.010") << "member " << seen << " column " << c;
            }
        }
        pos += k;
        seen++;
    }
    EXPECT_EQ(seen, members);
}

// An output file that could not be created is reported by the writer; the
// call still returns normally after its usual progress, with the output not
// finished.
TEST(EnsembleOutputFailure, ReportsAndReturns) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string out = dir.file("no-such-dir/ens.tree");
    char idText[3][2] = {"a", "b", "c"};
    char* ids[3] = {idText[0], idText[1], idText[2]};
    OutputFile output(out.c_str());
    ASSERT_FALSE(output.create());

    testing::internal::CaptureStdout();
    clusterEnsembleNMF(makeSymmetric(3, graded), ids, 2, 2, 2, 5, 0.5, &output, 100);
    std::string printed = testing::internal::GetCapturedStdout();

    std::string tail =
        "Applying min-max clustering to 4 meta-clusters...\n"
        "Cannot open output file: '" +
        out + "'\n";
    ASSERT_GE(printed.size(), tail.size());
    EXPECT_EQ(printed.substr(printed.size() - tail.size()), tail);
    EXPECT_EQ(printed.find("Time(sec)"), std::string::npos);
    EXPECT_FALSE(output.finished());
}

// A clustering whose tree would hold NaN (here from a NaN in the matrix,
// which the per-file run refuses before it gets here) says so; its tree is
// not written and an older file of the same name is kept.
TEST(EnsembleNonFinite, ReportedAndTreeNotWritten) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string out = dir.file("ens.tree");
    testsupport::writeFile(out, "an older tree\n");
    char idText[4][3] = {"o1", "o2", "o3", "o4"};
    char* ids[4] = {idText[0], idText[1], idText[2], idText[3]};
    OutputFile output(out.c_str());
    ASSERT_TRUE(output.create());

    testing::internal::CaptureStdout();
    bool finite = clusterEnsembleNMF(makeSymmetric(4, gradedWithNaN), ids, 2, 2, 2, 5, 0.5, &output, 100);
    std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_FALSE(finite);
    EXPECT_FALSE(output.finished());
    EXPECT_EQ(printed.find("Wrote soft hierarchy"), std::string::npos) << printed;
    EXPECT_EQ(testsupport::readWholeFile(out), "an older tree\n");
    EXPECT_EQ(testsupport::listDirectory(dir.path()), std::vector<std::string>{"ens.tree"});
}

}  // namespace
