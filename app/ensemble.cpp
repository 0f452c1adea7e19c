#include <climits>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "app/ensemble_basis.h"
#include "app/tobrin.h"
#include "clustering/clustering.h"
#include "matrix/matrix.h"
#include "matrix/util.h"

void buildEnsembleMember(Matrix* similarity, int n, int k, int maxIterations, double beta,
                         double** basis) {
    std::unique_ptr<DenseMatrix> factor =
        buildMemberFactor(similarity, k, maxIterations, beta, nullptr, DenominatorForm::Tiled);
    for (int j = 0; j < k; j++) {
        double* v = new double[n];
        for (int i = 0; i < n; i++) v[i] = factor->get(i, j);
        basis[j] = v;
    }
}

bool clusterEnsembleNMFWith(const EnsembleSettings& settings, Matrix* similarity, char** ids,
                            int members, int kMin, int kMax, int maxIterations, double beta,
                            OutputFile* output, int maxLeaves) {
    std::unique_ptr<Matrix> input(similarity);
    const int n = input->rows;
    printf("Initializing base clustering algorithm (beta=%.2f,maxIterations=%d)...\n", beta,
           maxIterations);

    // The count of basis vectors must fit an int. When even the smallest k
    // for every member overflows it, there is no need to draw.
    if (static_cast<long long>(members) * kMin > INT_MAX) throw std::bad_alloc();
    std::vector<int> kValues(members);
    fillRandomInts(kValues.data(), members, kMin, kMax);
    long long total = 0;
    for (int k : kValues) total += k;
    if (total > INT_MAX) throw std::bad_alloc();
    // Work that cannot fit is refused before it starts; under a tight limit
    // of the address space fewer members run at once.
    EnsembleSettings fitting = settings;
    fitting.threads = ensembleThreadsWithinReach(settings, n, members, kValues.data());
    if (fitting.threads == 0) throw std::bad_alloc();

    printf("Generating %d ensemble members [kMin=%d,kMax=%d]", members, kMin, kMax);
    fflush(stdout);
    Timer timer;
    timer.start();
    // Members are stored one after another, each with its columns in order.
    EnsembleBasis basis =
        buildEnsembleBasis(fitting, input.get(), members, kValues.data(), maxIterations, beta);
    timer.stop();
    printf("\nTotal generation time=%.3f sec\n", timer.time());

    // The input goes before the meta-similarity matrix is made, so the two
    // never occupy memory together.
    input.reset();

    const int m = basis.count();
    printf("Generating meta-clustering similarity matrix...\n");
    std::unique_ptr<Matrix> meta(settings.distinctMetaSimilarity
                                     ? buildNormalizedPearsonMatrixDistinct(m, n, basis.vectors())
                                     : buildNormalizedPearsonMatrix(m, n, basis.vectors()));

    printf("Applying min-max clustering to %d meta-clusters...\n", m);
    auto writer = std::make_unique<MinMaxWriter>(ids, n, basis.vectors(), output, maxLeaves);
    writer->findClusters(meta.get(), 1);
    bool finite = writer->valuesFinite();
    // The meta-similarity goes before the writer, then the vectors.
    meta.reset();
    writer.reset();
    return finite;
}

bool clusterEnsembleNMF(Matrix* similarity, char** ids, int members, int kMin, int kMax,
                        int maxIterations, double beta, OutputFile* output, int maxLeaves) {
    return clusterEnsembleNMFWith(fastEnsembleSettings(), similarity, ids, members, kMin, kMax,
                                  maxIterations, beta, output, maxLeaves);
}

double clusterEnsembleLeastMemoryNeed(int n, int members, int kMin) {
    return ensembleLeastMemoryNeed(fastEnsembleSettings(), n, members, kMin);
}
