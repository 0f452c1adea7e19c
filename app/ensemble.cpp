#include <cstdio>

#include "app/tobrin.h"
#include "clustering/algorithms.h"
#include "clustering/clustering.h"
#include "matrix/matrix.h"
#include "matrix/util.h"

void buildEnsembleMember(Matrix* similarity, int n, int k, int maxIterations, double beta,
                         double** basis) {
    HardClustering* clustering = initOrderedClustering(n, k);
    clusterKernelKMeans(similarity, clustering, maxIterations);

    // The NMF starts from the hard partition, lifted off zero so that the
    // multiplicative updates can move every entry.
    DenseMatrix* factor = new DenseMatrix(n, k);
    buildPartitionMatrix(clustering, factor);
    factor->add(0.01);
    delete clustering;

    clusterNMFSymmetric(similarity, maxIterations, beta, factor);

    for (int j = 0; j < k; j++) {
        double* v = new double[n];
        for (int i = 0; i < n; i++) v[i] = factor->get(i, j);
        basis[j] = v;
    }
    delete factor;
}

void clusterEnsembleNMF(Matrix* similarity, char** ids, int members, int kMin, int kMax,
                        int maxIterations, double beta, char* outFile, int maxLeaves) {
    int n = similarity->rows;
    printf("Initializing base clustering algorithm (beta=%.2f,maxIterations=%d)...\n", beta,
           maxIterations);

    int* kValues = new int[members];
    fillRandomInts(kValues, members, kMin, kMax);

    int m = 0;
    for (int i = 0; i < members; i++) m += kValues[i];
    double** vectors = new double*[m];

    printf("Generating %d ensemble members [kMin=%d,kMax=%d]", members, kMin, kMax);
    fflush(stdout);
    Timer timer;
    timer.start();

    // Members are stored one after another, each with its columns in order.
    int next = 0;
    for (int member = 0; member < members; member++) {
        if (member % 25 == 0) {
            putchar('.');
            fflush(stdout);
        }
        int k = kValues[member];
        buildEnsembleMember(similarity, n, k, maxIterations, beta, vectors + next);
        next += k;
    }

    timer.stop();
    printf("\nTotal generation time=%.3f sec\n", timer.time());

    delete[] kValues;
    // The input goes before the meta-similarity matrix is made, so the two
    // never occupy memory together.
    delete similarity;

    printf("Generating meta-clustering similarity matrix...\n");
    Matrix* meta = buildNormalizedPearsonMatrix(m, n, vectors);

    printf("Applying min-max clustering to %d meta-clusters...\n", m);
    MinMaxWriter* writer = new MinMaxWriter(ids, n, vectors, outFile, maxLeaves);
    writer->findClusters(meta, 1);

    delete meta;
    delete writer;
    for (int j = 0; j < m; j++) delete[] vectors[j];
    delete[] vectors;
}
