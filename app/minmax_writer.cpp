#include "app/minmax_writer.h"

#include <cstdio>

MinMaxWriter::MinMaxWriter(char** ids, int numObjects, double** vectors, const char* fileName,
                           int maxLeaves)
    : MinMaxClusterer(),
      ids(ids),
      numObjects(numObjects),
      vectors(vectors),
      fileName(fileName),
      file(nullptr),
      maxLeaves(maxLeaves),
      nextNode(0),
      nodeOf(nullptr) {}

MinMaxWriter::~MinMaxWriter() {
    // findClusters always releases nodeOf; this only guards a writer that
    // was torn down some other way.
    delete[] nodeOf;
}

void MinMaxWriter::findClusters(Matrix* W, int minClusters) {
    file = fopen(fileName, "w");
    if (file == nullptr) {
        printf("Cannot open output file: '%s'\n", fileName);
        return;
    }

    fputs("objects\t", file);
    for (int k = 0; k < numObjects; k++) {
        if (k > 0) fputc(',', file);
        fputs(ids[k], file);
    }
    fputc('\n', file);

    MinMaxClusterer::findClusters(W, minClusters);

    // A full disk or an I/O error shows in the stream's error flag or in the
    // final flush done by fclose; either way the file is incomplete.
    bool failed = ferror(file) != 0;
    if (fclose(file) != 0) failed = true;
    file = nullptr;
    if (failed) {
        printf("Cannot write output file: '%s'\n", fileName);
        remove(fileName);
    } else {
        printf("Wrote soft hierarchy to file %s\n", fileName);
    }

    delete[] nodeOf;
    nodeOf = nullptr;
}

void MinMaxWriter::computeMembership(int c, double* out) const {
    for (int k = 0; k < numObjects; k++) out[k] = 0.0;
    // Items in ascending order, so every object's sum runs over the
    // cluster's items in ascending item number.
    for (int j = 0; j < n; j++) {
        if (label[j] != c) continue;
        const double* v = vectors[j];
        for (int k = 0; k < numObjects; k++) out[k] += v[k];
    }
    double count = static_cast<double>(size[c]);
    for (int k = 0; k < numObjects; k++) out[k] = out[k] / count;
}

void MinMaxWriter::writeClusterFields(int c, const double* membership) {
    double count = static_cast<double>(size[c]);
    fprintf(file, "%.3f\t%.3f\t", selfSim[c] / (count * count), count / static_cast<double>(n));
    // With no objects the membership stays empty.
    for (int k = 0; k < numObjects; k++) {
        fprintf(file, k == 0 ? "%.3f" : ",%.3f", membership[k]);
    }
    fputc('\n', file);
}

void MinMaxWriter::merge(Matrix* W, int a, int b, double score) {
    int leaves = n < maxLeaves ? n : maxLeaves;

    if (numClusters == leaves) {
        nextNode = leaves - 1;
        nodeOf = new int[n];
        double* membership = new double[numObjects];
        for (int r = 0; r < leaves; r++) {
            int c = active[r];
            computeMembership(c, membership);
            nodeOf[c] = leaves + r;
            fprintf(file, "leaf\tX%d\t", leaves + r);
            writeClusterFields(c, membership);
        }
        delete[] membership;
    }

    MinMaxClusterer::merge(W, a, b, score);

    // Merges before the leaf block leave no trace in the file.
    if (numClusters >= maxLeaves || nodeOf == nullptr) return;

    double* membership = new double[numObjects];
    computeMembership(a, membership);
    fprintf(file, "merge\tX%d\tX%d\tX%d\t", nextNode, nodeOf[a], nodeOf[b]);
    writeClusterFields(a, membership);
    delete[] membership;

    nodeOf[a] = nextNode;
    nextNode = nextNode - 1;

    if (numClusters % 25 == 0) fflush(file);
}
