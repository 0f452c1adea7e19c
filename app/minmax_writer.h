#ifndef TOBRIN_APP_MINMAX_WRITER_H
#define TOBRIN_APP_MINMAX_WRITER_H

#include <cstddef>
#include <cstdio>
#include <vector>

#include "app/output_file.h"
#include "clustering/algorithms.h"
#include "matrix/matrix.h"

// Runs the min-max agglomeration over the meta-similarity matrix of the
// ensemble's basis vectors and streams the soft hierarchy into a text file
// while the agglomeration runs:
//
//   objects<TAB>id1,id2,...
//   leaf<TAB>X<node><TAB><avg><TAB><share><TAB><membership>
//   merge<TAB>X<node><TAB>X<a><TAB>X<b><TAB><avg><TAB><share><TAB><membership>
//
// The leaf block is written when the number of clusters first comes down to
// L = min(items, maxLeaves); leaves are numbered L..2L-1, merge nodes L-1
// down to the root 1. Objects are the rows of the input matrix; items are the
// basis vectors, which are what the agglomeration clusters.
class MinMaxWriter : private MinMaxClusterer {
public:
    // ids, vectors and output are borrowed and must outlive the writer; the
    // output file has been created (OutputFile::create) by the caller.
    MinMaxWriter(char** ids, int numObjects, double** vectors, OutputFile* output, int maxLeaves);
    ~MinMaxWriter() override;

    // Writes the header, runs the agglomeration down to minClusters clusters,
    // finishes the output file and reports the result on standard output.
    // When a similarity, share or membership is not finite, the output file
    // is discarded instead, with nothing reported: see valuesFinite().
    void findClusters(Matrix* W, int minClusters) override;

    // False when findClusters met a value to write that is NaN or infinite
    // and therefore discarded the output file.
    bool valuesFinite() const { return !sawNonFinite; }

protected:
    // One agglomeration step: writes the leaf block when it is due, carries
    // out the merge, then writes the merge line once the leaves exist.
    void merge(Matrix* W, int a, int b, double score) override;

private:
    // Mean basis vector of cluster c, summed afresh into out[0..numObjects-1].
    void computeMembership(int c, double* out) const;
    // "<avg>\t<share>\t<membership>\n" of cluster c, which ends the line.
    void writeClusterFields(int c, const double* membership);
    // Room for `bytes` more characters after the pending text; the pending
    // text goes to the file first when the buffer cannot take them.
    char* room(size_t bytes);
    void appendChar(char c);
    // x as "%.3f" prints it; a value that is not finite is noted.
    void appendNumber(double x);
    // Hands the pending text to the stream in one fwrite.
    void writePending();

    char** ids;
    int numObjects;
    double** vectors;
    OutputFile* output;
    FILE* file;  // the output's stream while findClusters runs
    int maxLeaves;
    int nextNode;
    // Node number of each cluster, and a membership row; both empty until
    // the leaf block and again after findClusters.
    std::vector<int> nodeOf;
    std::vector<double> membership;
    // The current line, or a large chunk of it, before it goes to the file.
    std::vector<char> pending;
    size_t pendingLength;
    // Whether a number to write was NaN or infinite.
    bool sawNonFinite;

    MinMaxWriter(const MinMaxWriter&) = delete;
    MinMaxWriter& operator=(const MinMaxWriter&) = delete;
};

#endif
